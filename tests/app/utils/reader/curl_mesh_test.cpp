/*
 * Checks how the page's grid is bent around the cylinder, split into front and back triangles, and
 * shaded. deformCurlVertex supplies the wrap and the overrun, classify picks a side from the wrap,
 * and the resulting lists hold three vertices per triangle, with the ghost list parallel to the
 * back list. The tests look at single vertices, single triangles and whole meshes, and the last
 * one compares pixels drawn by the rasterizer.
 */
#include "app/utils/raster/mesh_rasterizer.h"
#include "app/utils/reader/curl_mesh.h"
#include "tests/support/image_diff.h"

#include <QImage>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

constexpr double kMeshPi = std::numbers::pi;
constexpr QRgb kCream = 0xFFFCF9F2;
constexpr QRgb kNight = 0xFF111827;
constexpr QRgb kShadowSoft = 0x29000000;

// 560 wide, so that the grid's columns lie 10 apart.
CurlFrame meshFrame(
    double progress, bool rightToLeft = false, QRgb shadow = kShadowSoft, QRgb paper = kCream, double angle = 0)
{
    // The rows lie 10 apart too: 340 over 34 cells. The progress must lie within the curled stage,
    // since the result is dereferenced unchecked.
    return *curlFrame(QSizeF(560, 340), progress, angle, rightToLeft, paper, shadow);
}

CurlVertex curledAt(double wrap, double overrun = 0)
{
    CurlVertex vertex;
    vertex.curled = true;
    vertex.wrap = wrap;
    vertex.overrun = overrun;
    return vertex;
}

// Channel by channel within one step.
void expectNearArgb(QRgb actual, QRgb expected)
{
    for (const int shift : {0, 8, 16, 24})
        EXPECT_NEAR(int((actual >> shift) & 0xFF), int((expected >> shift) & 0xFF), 1)
            << std::hex << actual << " against " << expected;
}

QRgb mix(QRgb a, QRgb b, double t)
{
    // Rounds to the nearest step; t = 0 returns a and t = 1 returns b. Nested mixes round more
    // than once, so results are compared with one step of tolerance.
    const auto channel = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return qRgba(channel(qRed(a), qRed(b)), channel(qGreen(a), qGreen(b)), channel(qBlue(a), qBlue(b)),
        channel(qAlpha(a), qAlpha(b)));
}

// Counted as far and near triangles, a row has 9 + 8 backs early in the turn, 28 + 28 at mid-turn
// and 48 + 47 late.
TEST(CurlMesh, TrianglesShowTheirBackBeyondTheMiddleOfTheCylinder)
{
    // With a level fold the cylinder's middle lies at x = W − t × W / 2; a triangle on the cylinder shows its back
    // when the mean x of its corners lies beyond it. Cells hold two triangles, with two corners on the far column
    // (mean x 10j + 6.7) and on the near one (10j + 3.3).
    const struct {
        const char *name;
        double progress;
        int back; // per row of 34
    } rows[] = {
        {"early: middle at 476", 0.3, 17}, // far triangles from cell 47 on, near ones from 48
        {"mid-turn: middle at 280", 1.0, 56}, // both from cell 28 on
        {"late: middle at 84", 1.7, 95}, // far from cell 8 on, near from 9
    };
    for (const auto &row : rows) {
        for (const bool rightToLeft : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (rightToLeft ? ", right to left" : ""));
            const CurlMesh mesh = buildCurlMesh(meshFrame(row.progress, rightToLeft), 1, QSize(560, 340));
            EXPECT_EQ(mesh.grid.size(), 35u * 57u);
            EXPECT_EQ(mesh.back.size(), std::size_t(3 * 34 * row.back));
            // The 34 × 56 cells hold 3808 triangles, and each goes to exactly one of the two
            // lists.
            EXPECT_EQ(mesh.front.size(), std::size_t(3 * (3808 - 34 * row.back)));
            EXPECT_EQ(mesh.ghost.size(), mesh.back.size());
        }
    }
}

TEST(CurlMesh, RightToLeftPagesCurlFromTheirLeftEdge)
{
    for (const bool rightToLeft : {false, true}) {
        SCOPED_TRACE(rightToLeft ? "right to left" : "left to right");
        // At 0.05 the radius is capped at about 8.56 and the fold lies near 532.6, so only the
        // last 27 pixels or so are curled. Row 17 is the middle of the page, columns 0 and 56 are
        // its left and right borders.
        const CurlFrame frame = meshFrame(0.05, rightToLeft);
        const CurlVertex left = deformCurlVertex(frame, 17, 0);
        const CurlVertex right = deformCurlVertex(frame, 17, 56);
        EXPECT_EQ(left.curled, rightToLeft);
        EXPECT_EQ(right.curled, !rightToLeft);
        const CurlVertex &still = rightToLeft ? right : left;
        EXPECT_EQ(still.position, still.flat);
        EXPECT_EQ(still.wrap, 0);
    }
}

TEST(CurlMesh, WithoutAShadowTheSheetWrapsExactlyAroundTheCylinder)
{
    // No depth cue: every vertex keeps its across-coordinate and lies on the cylinder or flat beyond it.
    for (const double progress : {0.3, 1.0, 1.7}) {
        SCOPED_TRACE(progress);
        const CurlFrame frame = meshFrame(progress, false, 0x00000000, kCream, 0.2);
        // Its geometry differs from the frame above only by the depth cue.
        const CurlFrame cued = meshFrame(progress, false, kShadowSoft, kCream, 0.2);
        int movedByCue = 0;
        for (int i = 0; i < kCurlRows; ++i) {
            for (int j = 0; j < kCurlColumns; ++j) {
                const CurlVertex vertex = deformCurlVertex(frame, i, j);
                ASSERT_NEAR(frame.across(vertex.position), frame.across(vertex.flat), 1e-9);
                // The distance past the fold decides the case: up to 0 the sheet is flat, up to π
                // × R it is on the cylinder, and beyond that it lies flat again, face down. At π ×
                // R the last two cases meet, as sin π and the overrun are both 0.
                const double d = frame.along(vertex.flat) - frame.fold;
                if (!vertex.curled) {
                    ASSERT_LE(d, 0);
                    ASSERT_EQ(vertex.position, vertex.flat);
                } else if (d > kMeshPi * frame.radius) {
                    ASSERT_DOUBLE_EQ(vertex.wrap, kMeshPi);
                    ASSERT_NEAR(vertex.overrun, d - kMeshPi * frame.radius, 1e-9);
                    ASSERT_NEAR(frame.along(vertex.position), frame.fold - vertex.overrun, 1e-9);
                } else {
                    ASSERT_NEAR(vertex.wrap, d / frame.radius, 1e-12);
                    ASSERT_NEAR(frame.along(vertex.position), frame.fold + frame.radius * std::sin(vertex.wrap), 1e-9);
                }
                const CurlVertex withCue = deformCurlVertex(cued, i, j);
                movedByCue += std::hypot(withCue.position.x() - vertex.position.x(),
                                  withCue.position.y() - vertex.position.y())
                    > 0.01;
            }
        }
        EXPECT_GT(movedByCue, 0) << "the depth cue moves lifted vertices when there is a shadow";
    }
}

TEST(CurlMesh, ClassifySendsOnlyWhollyCurledTrianglesPastAQuarterTurnToTheBack)
{
    CurlVertex flat;
    const struct {
        const char *name;
        CurlVertex a, b, c;
        CurlFace face;
    } rows[] = {
        {"all past half a turn", curledAt(kMeshPi), curledAt(kMeshPi), curledAt(2.0), CurlFace::Back},
        {"mean just past a quarter", curledAt(1.7), curledAt(1.7), curledAt(1.4), CurlFace::Back},
        {"mean short of a quarter", curledAt(1.5), curledAt(1.5), curledAt(1.6), CurlFace::Front},
        {"one corner flat", curledAt(kMeshPi), curledAt(kMeshPi), flat, CurlFace::Front},
        {"on the rising side", curledAt(0.3), curledAt(0.5), curledAt(0.9), CurlFace::Front},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(classify(row.a, row.b, row.c), row.face);
    }
}

// A vertex is drawn at its bent position but samples the page at its flat one times the ratio, so
// (100, 30) becomes (200, 60). The greys are 0.78 × 255 = 199 and 0.4 × 255 = 102; an uncurled
// vertex stays white.
TEST(CurlMesh, FrontVerticesDarkenWithTheirWrapAndSampleThePageAtItsRatio)
{
    CurlVertex flat;
    flat.flat = flat.position = QPointF(40, 30);
    CurlVertex quarter = curledAt(kMeshPi / 2);
    quarter.flat = QPointF(100, 30);
    quarter.position = QPointF(120, 30);
    CurlVertex half = curledAt(kMeshPi);
    half.flat = QPointF(200, 30);
    CurlMesh mesh;
    emitFront(mesh, 2, flat, quarter, half);
    ASSERT_EQ(mesh.front.size(), 3u);
    EXPECT_EQ(mesh.front[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(mesh.front[1].colour, qRgb(199, 199, 199)); // 0.7 + 0.02 + 0.06
    EXPECT_EQ(mesh.front[2].colour, qRgb(102, 102, 102)); // 0.7 − 0.3
    EXPECT_EQ(mesh.front[1].position, QPointF(120, 30));
    EXPECT_EQ(mesh.front[1].texture, QPointF(200, 60));
}

// Light and dark paper work in opposite directions: light paper keeps its colour in full light and
// darkens in shade, dark paper keeps its colour in shade and lightens in full light. Sheen and rim
// are laid over that base.
TEST(CurlMesh, BackPaperIsShadedFromThePaperColour)
{
    const CurlPalette light = curlPalette(meshFrame(1), QSize());
    const CurlPalette dark = curlPalette(meshFrame(1, false, kShadowSoft, kNight), QSize());
    ASSERT_FALSE(light.darkPaper);
    ASSERT_TRUE(dark.darkPaper);
    // The expected colours are mixed here from the paper, not read from the palette, so a change
    // to the palette's own mixing shows up. darkBack2 builds on darkBack1.
    const QRgb lightBack = mix(kCream, 0xFF23201B, 0.24);
    const QRgb darkBack1 = mix(kNight, 0xFF2B364C, 0.6);
    const QRgb darkBack2 = mix(darkBack1, 0xFF475569, 0.48);
    const struct {
        const char *name;
        const CurlPalette &palette;
        QRgb paper;
        double light, sin9, ripple, rim;
        QRgb expected;
    } rows[] = {
        {"light paper in full light", light, kCream, 0.96, 0, 0, 0, kCream},
        {"light paper in shade", light, kCream, 0.5, 0, 0, 0, lightBack},
        {"light paper half-way", light, kCream, 0.78, 0, 0, 0, mix(kCream, lightBack, 0.5)},
        {"light paper's sheen", light, kCream, 0.5, 1, 0, 0, mix(lightBack, 0xFFFFFFFF, 0.28)},
        {"light paper's sheen with a ripple", light, kCream, 0.5, 1, 1, 0, mix(lightBack, 0xFFFFFFFF, 0.42)},
        {"dark paper in shade", dark, kNight, 0.5, 0, 0, 0, kNight},
        {"dark paper in full light", dark, kNight, 0.96, 0, 0, 0, darkBack1},
        {"dark paper's sheen", dark, kNight, 0.96, 1, 0, 0, mix(darkBack1, darkBack2, 0.58)},
        {"dark paper's rim", dark, kNight, 0.5, 0, 0, 1, mix(kNight, 0xFF070B14, 0.42)},
    };
    // The half-way row sits at 0.78 and not at 0.73, so the blend is not a straight line from 0.5
    // to 0.96. A ripple of 1 raises the sheen's share from 0.28 to 0.42.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        expectNearArgb(shadeBackPaper(row.palette, row.paper, row.light, row.sin9, row.ripple, row.rim), row.expected);
    }
}

// The back image is sampled by its own size, 700 over 560, and the page's ratio of 2 has no part
// in it. Without an image the triangles keep their positions and colours, and their texture
// coordinates are zero.
TEST(CurlMesh, TheBackImageIsMappedByItsOwnSizeAndMayBeAbsent)
{
    const CurlFrame frame = meshFrame(1.7);
    const CurlMesh withBack = buildCurlMesh(frame, 2, QSize(700, 425)); // 1.25 × the page
    const CurlMesh withoutBack = buildCurlMesh(frame, 2, QSize());
    ASSERT_FALSE(withoutBack.back.empty());
    ASSERT_EQ(withBack.back.size(), withoutBack.back.size());
    for (std::size_t k = 0; k < withBack.back.size(); ++k) {
        ASSERT_EQ(withBack.back[k].position, withoutBack.back[k].position);
        ASSERT_EQ(withBack.back[k].colour, withoutBack.back[k].colour);
        ASSERT_EQ(withoutBack.back[k].texture, QPointF(0, 0));
    }
    // The last vertex of the grid lies at the page's far corner, past the cylinder and face down: it samples the
    // back image's far corner, and its ghost is fully there.
    const auto corner = std::find_if(withBack.back.begin(), withBack.back.end(),
        [](const MeshVertex &vertex) { return vertex.texture == QPointF(700, 425); });
    // The position found is also used as an index into the ghost list, so the search must have
    // succeeded first.
    ASSERT_NE(corner, withBack.back.end());
    EXPECT_EQ(withBack.ghost[std::size_t(corner - withBack.back.begin())].colour, 0xFFFFFFFFu);
}

// Merging may save triangles but must not change the picture. The tilt of 0.15 makes the fold
// cross the rows at different columns, so the rows differ in their number of flat cells.
TEST(CurlMesh, MergedFrontDrawsTheSamePixelsAsTheCellTriangles)
{
    constexpr double kRatio = 2;
    QImage page(1120, 680, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < page.height(); ++y) {
        // In this format a pixel is one 32-bit QRgb. Dark bands over ramps in green and blue make
        // a shifted or stretched texture visible, and as each pixel is opaque, premultiplying
        // alters nothing.
        auto *line = reinterpret_cast<QRgb *>(page.scanLine(y));
        for (int x = 0; x < page.width(); ++x)
            line[x] = (x / 7 + y / 11) % 5 == 0 ? 0xFF203040 : qRgb(250, 240 - x % 40, 220 + y % 30);
    }
    for (const double progress : {0.3, 1.0, 1.7}) {
        SCOPED_TRACE(progress);
        const CurlMesh mesh = buildCurlMesh(meshFrame(progress, false, kShadowSoft, kCream, 0.15), kRatio, QSize());
        const std::vector<MeshVertex> merged = mergedFront(mesh, kRatio);
        EXPECT_LE(merged.size(), mesh.front.size()); // late in a turn no cell may be flat
        const MeshRasterizer::Paint paint {
            MeshRasterizer::Shading::Modulate, MeshRasterizer::Composite::SourceOver, page, 0xFFFFFFFF};
        QImage cells(page.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels. It is cleared before runs copies it, so both
        // drawings start from the same transparent canvas.
        cells.fill(Qt::transparent);
        QImage runs = cells;
        MeshRasterizer(cells, QTransform::fromScale(kRatio, kRatio), cells.rect()).drawTriangles(mesh.front, paint);
        MeshRasterizer(runs, QTransform::fromScale(kRatio, kRatio), runs.rect()).drawTriangles(merged, paint);
        const ImageDiff diff = diffImages(runs, cells, 1);
        EXPECT_EQ(diff.pixelsOverLimit, 0) << describe(diff).toStdString();
    }
}

} // namespace
