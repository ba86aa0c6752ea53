/*
 * Checks the geometry and colours of what is painted around a turning page: shadows, highlight,
 * crease, cut line, paper edge and the ghost of the back. The tests build a frame and read the
 * bands, strokes or ghost computed from it; no pixels are drawn. Positions are measured along the
 * frame's axis, which crosses the fold, and across it. Where a test needs an exact fold or radius
 * it overwrites those two fields, and the rest keep their mid-turn values. The ghost also needs a
 * mesh built from the same frame.
 */
#include "app/utils/reader/curl_effects.h"
#include "app/utils/reader/curl_mesh.h"

#include <QImage>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

constexpr double kEffectsPi = std::numbers::pi;
constexpr QRgb kLight = 0xFFFCF9F2;
constexpr QRgb kDark = 0xFF111827;
constexpr QRgb kGrey = 0xFF959595; // luminance 0.30: light for the edges, dark for the ghost
constexpr QRgb kShadowLight = 0x29000000;
constexpr QRgb kNoShadow = 0x00000000;
constexpr QRgb kSlate = 0xFF94A3B8;

// A level frame over a page, with the fold and the radius given.
CurlFrame levelFrame(QSizeF size, double fold, double radius, QRgb shadow = kShadowLight, QRgb paper = kLight)
{
    // The progress of 1 is only a starting point: the extent stays the page's width, while fold
    // and radius are replaced without being checked against each other. The size must be positive,
    // since curlFrame returns nothing for an empty page and the result is dereferenced at once.
    CurlFrame frame = *curlFrame(size, 1, 0, false, paper, shadow);
    frame.fold = fold;
    frame.radius = radius;
    return frame;
}

// `top` over `bottom` at the alpha, channel by channel.
void expectLaidOn(QColor actual, QRgb top, double alpha, QRgb bottom)
{
    EXPECT_EQ(actual.alpha(), 255);
    const auto near = [&](int a, int t, int b) { EXPECT_NEAR(a, b + (t - b) * alpha, 1.0); };
    near(actual.red(), qRed(top), qRed(bottom));
    near(actual.green(), qGreen(top), qGreen(bottom));
    near(actual.blue(), qBlue(top), qBlue(bottom));
}

TEST(CurlEffects, LineRangeIsThePartOfALineInsideTheGrownPage)
{
    const CurlFrame level = levelFrame(QSizeF(500, 400), 200, 40);
    // Right to left, the axis is (-1, 0) and the normal (0, -1), so the page covers 0 to -500
    // along and 0 to -400 across. Grown by 2, the range across becomes -402 to 2, still with the
    // smaller value first.
    const CurlFrame mirrored = *curlFrame(QSizeF(500, 400), 1, 0, true, kLight, kShadowLight);
    const CurlFrame tilted = *curlFrame(QSizeF(500, 400), 1, 0.3, false, kLight, kShadowLight);
    const struct {
        const char *name;
        const CurlFrame &frame;
        double along;
        double margin;
        std::optional<std::pair<double, double>> range;
    } rows[] = {
        {"level: the page's height and the margin", level, 100, 10, std::pair(-10.0, 410.0)},
        {"level: on the grown edge", level, 509, 10, std::pair(-10.0, 410.0)},
        {"level: past the grown edge", level, 511, 10, std::nullopt},
        {"level: before the page", level, -5, 4, std::nullopt},
        {"right to left: across runs upwards", mirrored, -100, 2, std::pair(-402.0, 2.0)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<CurlSpan> span = lineSegmentRangeInPage(row.frame, row.along, row.margin);
        ASSERT_EQ(span.has_value(), row.range.has_value());
        if (span) {
            EXPECT_NEAR(span->first, row.range->first, 1e-9);
            EXPECT_NEAR(span->last, row.range->second, 1e-9);
        }
    }
    // A tilted line ends on the grown rectangle's border, and its middle lies inside.
    const std::optional<CurlSpan> span = lineSegmentRangeInPage(tilted, 260, 3);
    ASSERT_TRUE(span);
    const QRectF grown = QRectF(0, 0, 500, 400).adjusted(-3, -3, 3, 3);
    for (const double across : {span->first, span->last}) {
        const QPointF p = tilted.point(across, 260);
        // The distance to the nearest of the four border lines. It is 0 for an end on the border,
        // whichever side the tilted line leaves through.
        const double outside = std::min({std::abs(p.x() - grown.left()), std::abs(p.x() - grown.right()),
            std::abs(p.y() - grown.top()), std::abs(p.y() - grown.bottom())});
        EXPECT_NEAR(outside, 0, 1e-9);
    }
    EXPECT_TRUE(grown.contains(tilted.point(span->middle(), 260)));
}

// The limit lies between 1.49 and 1.6. Short of it the free edge, its shadow and its cut line are
// absent together.
TEST(CurlEffects, TheFreeEdgeGetsItsShadowAndCutLineOnlyOnceItHasPassedTheCylinder)
{
    const double radius = 20;
    const struct {
        const char *name;
        double overrun; // of the whole level edge past the cylinder
        bool edge;
    } rows[] = {{"not yet past", -3, false}, {"by 1.49", 1.49, false}, {"by 1.6", 1.6, true}, {"well past", 30, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Solved for the fold, so that the page's edge at 500 lies the overrun beyond the end of
        // the half cylinder, fold + π × R. For an overrun of 30 the fold is 500 - 62.83 - 30 =
        // 407.17, and the flipped edge comes back to 377.17.
        const CurlFrame frame = levelFrame(QSizeF(500, 400), 500 - kEffectsPi * radius - row.overrun, radius);
        const std::optional<CurlFreeEdge> edge = resolveFlipFreeEdge(frame, frame.fold, frame.radius);
        ASSERT_EQ(edge.has_value(), row.edge);
        EXPECT_EQ(!curlFlipEdgeShadow(frame).empty(), row.edge);
        EXPECT_EQ(curlFlipCutEdge(frame).has_value(), row.edge);
        if (!edge)
            continue;
        EXPECT_NEAR(edge->depth, row.overrun, 1e-9);
        // Both ends past: the flipped edge lies mirrored beyond the fold, pushed out by 10 at each end.
        EXPECT_NEAR(edge->end1.x(), frame.fold - row.overrun, 1e-9);
        EXPECT_NEAR(edge->end2.x(), frame.fold - row.overrun, 1e-9);
        EXPECT_NEAR(edge->end1.y(), -10, 1e-9);
        EXPECT_NEAR(edge->end2.y(), 410, 1e-9);
    }
}

TEST(CurlEffects, AFreeEdgeWithOneEndPastTheCylinderIsCutWhereItCrosses)
{
    // Tilted, the bottom of the right edge is further along than its top.
    CurlFrame frame = *curlFrame(QSizeF(500, 400), 1, 0.2, false, kLight, kShadowLight);
    frame.radius = 20;
    const double top = frame.along(QPointF(500, 0));
    const double bottom = frame.along(QPointF(500, 400));
    // The corners lie at about 490.0 and 569.5 along the axis, the middle at 529.8 and so the fold
    // at 466.9. The bottom end is then past the cylinder by 39.7 and the top end short of it by as
    // much. The radius has to be set before this line.
    frame.fold = (top + bottom) / 2 - kEffectsPi * frame.radius; // the edge crosses at its middle
    const std::optional<CurlFreeEdge> edge = resolveFlipFreeEdge(frame, frame.fold, frame.radius);
    ASSERT_TRUE(edge);
    EXPECT_NEAR(edge->depth, (bottom - top) / 2, 1e-9);
    // The crossing (500, 200) lies on the far side of the cylinder; flipped it lands on the fold, then moves out by
    // 2 along the edge.
    const QPointF direction
        = (edge->end2 - edge->end1) / std::hypot(edge->end2.x() - edge->end1.x(), edge->end2.y() - edge->end1.y());
    const QPointF crossing = edge->end1 + 2 * direction;
    EXPECT_NEAR(frame.along(crossing), frame.fold, 1e-9);
    EXPECT_NEAR(frame.across(crossing), frame.across(QPointF(500, 200)), 1e-9);
    // Past the cylinder a point at distance a along the axis comes back to fold - (a - fold - π ×
    // R), which is 2 × fold + π × R - a. The outward push of 2 is taken off first, as at the other
    // end.
    const QPointF end = edge->end2 - 2 * direction;
    EXPECT_NEAR(frame.along(end), 2 * frame.fold + kEffectsPi * frame.radius - bottom, 1e-9);
}

// With R = 30 the curl's share is 66; a page 200 wide offers only 56, one 1000 wide offers 280 and
// wins. An unchanged mid-turn frame could not show the second case, because there R is 0.138 × D
// and 2.2 × R is 0.3036 × D, above 0.28 × D.
TEST(CurlEffects, CastShadowWidthIsTheLargerOfTheCurlsAndThePagesShare)
{
    const struct {
        const char *name;
        double width; // of the page, level: its extent
        double expected;
    } rows[] = {
        {"a narrow page: 2.2 × R", 200, 66},
        {"a wide page: 0.28 × D", 1000, 280},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const CurlFrame frame = levelFrame(QSizeF(row.width, 300), row.width / 2 - 30, 30);
        const std::vector<CurlBand> bands = curlCastShadow(frame);
        ASSERT_EQ(bands.size(), 2u);
        EXPECT_NEAR(bands[0].gradient.length(), row.expected, 1e-9);
        EXPECT_NEAR(bands[0].gradient.p1().x(), frame.fold + 30, 1e-9); // from the curl's outer line
        EXPECT_EQ(bands[0].blur, 0);
        EXPECT_NEAR(bands[1].gradient.length(), 30 * 1.62, 1e-9); // the contact band, blurred
        EXPECT_EQ(bands[1].blur, 6.5);
    }
    // At mid-turn the radius follows the extent: R = 30 for an extent of 30 / 0.138.
    const CurlFrame frame = *curlFrame(QSizeF(30 / 0.138, 300), 1, 0, false, kLight, kShadowLight);
    ASSERT_NEAR(frame.radius, 30, 1e-9);
    // The page's share is 0.28 × 217.39 = 60.87, so the curl's share decides.
    EXPECT_NEAR(curlCastShadow(frame).front().gradient.length(), 66, 1e-9);
}

TEST(CurlEffects, WithoutAShadowOnlyTheGhostAndThePlainPaperEdgeRemain)
{
    for (const double progress : {0.3, 1.0, 1.7}) {
        SCOPED_TRACE(progress);
        const CurlFrame frame = *curlFrame(QSizeF(400, 560), progress, 0.1, false, kLight, kNoShadow);
        EXPECT_TRUE(curlCastShadow(frame).empty());
        EXPECT_FALSE(curlCylinderFrontHighlight(frame));
        EXPECT_TRUE(curlFlipEdgeShadow(frame).empty());
        EXPECT_FALSE(curlFlipCutEdge(frame));
        EXPECT_FALSE(curlCreaseShade(frame));
        const std::vector<CurlStroke> edges = curlThicknessEdge(frame);
        ASSERT_EQ(edges.size(), 1u);
        EXPECT_EQ(edges[0].blur, 0);
        EXPECT_EQ(edges[0].width, 2.0);
        // The ghost takes its triangles from the mesh, but the flag alone tells it whether there
        // is a back image: the same mesh is used for both answers below.
        const CurlMesh mesh = buildCurlMesh(frame, 1, QSize(400, 560));
        EXPECT_TRUE(curlBackGhost(frame, mesh.back, true));
        EXPECT_FALSE(curlBackGhost(frame, mesh.back, false)) << "no ghost without a back image";
    }
    // With a shadow every effect has its part at mid-turn.
    const CurlFrame shaded = *curlFrame(QSizeF(400, 560), 1.0, 0.1, false, kLight, kShadowLight);
    EXPECT_EQ(curlCastShadow(shaded).size(), 2u);
    EXPECT_TRUE(curlCylinderFrontHighlight(shaded));
    EXPECT_TRUE(curlCreaseShade(shaded));
    EXPECT_EQ(curlThicknessEdge(shaded).size(), 2u);
}

TEST(CurlEffects, EffectsWhoseLineMissesThePageAreSkipped)
{
    // The fold far beyond the page's free edge: every effect line lies outside the page.
    const CurlFrame beyond = levelFrame(QSizeF(400, 300), 600, 40);
    EXPECT_TRUE(curlCastShadow(beyond).empty());
    EXPECT_FALSE(curlCylinderFrontHighlight(beyond));
    EXPECT_FALSE(curlCreaseShade(beyond));
    EXPECT_TRUE(curlThicknessEdge(beyond).empty());
    // Only the cast shadow's line (X + 0.9 R, margin 10) misses the page: 420 against the highlight's 395.
    const CurlFrame late = levelFrame(QSizeF(400, 300), 330, 100);
    EXPECT_TRUE(curlCastShadow(late).empty());
    EXPECT_TRUE(curlCylinderFrontHighlight(late));
}

// Two limits on the luminance are at work: the grey paper still counts as light for the edge and
// the highlight, but already as dark for the ghost, which then blends by screen.
TEST(CurlEffects, PaperLuminanceChoosesTheEdgeColourHighlightAndGhostBlend)
{
    const struct {
        const char *name;
        QRgb paper;
        QRgb edge;
        double edgeAlpha; // of the thickness line at mid-turn
        double highlight;
        bool screen;
    } rows[] = {
        {"light paper", kLight, 0xFFFFFFFF, 0.68, 0.22, false},
        {"grey paper", kGrey, 0xFFFFFFFF, 0.68, 0.22, true},
        {"dark paper", kDark, kSlate, 0.52, 0.16, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const CurlFrame frame = *curlFrame(QSizeF(400, 560), 1.0, 0, false, row.paper, kShadowLight);
        const std::vector<CurlStroke> edges = curlThicknessEdge(frame);
        ASSERT_EQ(edges.size(), 2u);
        // The stroke's colour is already blended with the paper. On dark paper its red is 17 +
        // (148 - 17) × 0.52 = 85.12.
        expectLaidOn(edges[1].colour, row.edge, row.edgeAlpha, row.paper);
        const std::optional<CurlBand> highlight = curlCylinderFrontHighlight(frame);
        ASSERT_TRUE(highlight);
        ASSERT_EQ(highlight->stops.size(), 3);
        // The middle stop carries the highlight's strength. Half an 8-bit step is allowed, since
        // 0.22 × 255 = 56.1 may be held as 56.
        EXPECT_NEAR(highlight->stops[1].second.alphaF(), row.highlight, 0.5 / 255);
        const CurlMesh mesh = buildCurlMesh(frame, 1, QSize(400, 560));
        const std::optional<CurlGhost> ghost = curlBackGhost(frame, mesh.back, true);
        ASSERT_TRUE(ghost);
        EXPECT_EQ(ghost->screen, row.screen);
        EXPECT_NEAR(ghost->opacity, 0.07, 1e-12);
    }
    // The flipped edge's cut line takes the same colours, at its own strength.
    const CurlFrame dark = levelFrame(QSizeF(500, 400), 500 - kEffectsPi * 20 - 40, 20, kShadowLight, kDark);
    const std::optional<CurlStroke> cut = curlFlipCutEdge(dark);
    ASSERT_TRUE(cut);
    expectLaidOn(cut->colour, kSlate, 0.44, kDark);
    EXPECT_EQ(cut->width, 1.25);
}

TEST(CurlEffects, TheGhostBoxHoldsTheBackTrianglesInsideThePage)
{
    // So late in the turn much of the flipped sheet lies left of x = 0, and the box has to be
    // clipped to the page.
    const CurlFrame frame = *curlFrame(QSizeF(400, 560), 1.7, 0, false, kLight, kShadowLight);
    const CurlMesh mesh = buildCurlMesh(frame, 1, QSize(400, 560));
    const std::optional<CurlGhost> ghost = curlBackGhost(frame, mesh.back, true);
    ASSERT_TRUE(ghost);
    EXPECT_TRUE(QRectF(0, 0, 400, 560).contains(ghost->box));
    for (const MeshVertex &vertex : mesh.back) {
        const QPointF p = vertex.position;
        // Vertices outside the page are left out, because the box ends at the page. The slack of
        // 1e-9 admits those on the box's own border that rounding has moved.
        if (QRectF(0, 0, 400, 560).contains(p)) {
            ASSERT_TRUE(ghost->box.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(p));
        }
    }
}

TEST(CurlEffects, ABandMeshCarriesItsGradientStopsAcrossItsWidth)
{
    CurlBand band;
    band.quad << QPointF(10, 0) << QPointF(10, 100) << QPointF(50, 100) << QPointF(50, 0);
    band.stops = {{0, QColor(0x10, 0, 0, 200)}, {0.25, QColor(0, 0, 0, 80)}, {1, QColor(0, 0, 0, 0)}};
    const std::vector<MeshVertex> mesh = curlBandMesh(band);
    // Three stops make two strips of two triangles, hence 12 vertices. The stop at 0.25 lies at 10
    // + 0.25 × 40 = 20, and index 8 is the third vertex of the second strip, on the last side of
    // the quad.
    ASSERT_EQ(mesh.size(), 12u);
    EXPECT_EQ(mesh[0].position, QPointF(10, 0));
    EXPECT_EQ(mesh[0].colour, QColor(0x10, 0, 0, 200).rgba());
    EXPECT_EQ(mesh[2].position, QPointF(20, 100)); // a quarter of the way from the first side to the last
    EXPECT_EQ(mesh[2].colour, QColor(0, 0, 0, 80).rgba());
    EXPECT_EQ(mesh[8].position, QPointF(50, 100));
}

} // namespace
