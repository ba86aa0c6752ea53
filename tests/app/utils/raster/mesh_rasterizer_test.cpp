#include "app/utils/raster/mesh_rasterizer.h"
#include "tests/support/image_diff.h"

#include <QPainter>
#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

using Shading = MeshRasterizer::Shading;
using Composite = MeshRasterizer::Composite;

QImage transparentImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

MeshVertex at(double x, double y, QRgb colour = 0xFFFFFFFF)
{
    return {QPointF(x, y), QPointF(x, y), colour};
}

void drawColours(QImage &target, const std::vector<MeshVertex> &vertices, Composite mode = Composite::SourceOver)
{
    MeshRasterizer(target, QTransform(), target.rect())
        .drawTriangles(vertices, {Shading::VertexColour, mode, {}, 0x00000000});
}

// A page-like texture: paper with dark marks and a few translucent texels.
QImage pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool ink = (x * 7 + y * 13) % 23 < 5 || (x / 3 + y / 5) % 9 == 0;
            QRgb colour = ink ? qRgb(30 + x % 50, 40, 60 + y % 90) : qRgb(250, 246, 238);
            if ((x + y) % 31 == 0)
                colour = qPremultiply(qRgba(200, 80, 20, 120));
            reinterpret_cast<QRgb *>(image.scanLine(y))[x] = colour;
        }
    }
    return image;
}

// A grid of cells over the page, two triangles a cell, white corners, each sampling the texel under it.
std::vector<MeshVertex> pageGrid(QSizeF page, double ratio, int columns, int rows)
{
    std::vector<MeshVertex> vertices;
    const auto corner = [&](int i, int j) {
        const QPointF p(page.width() * j / columns, page.height() * i / rows);
        return MeshVertex {p, p * ratio, 0xFFFFFFFF};
    };
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            vertices.insert(vertices.end(), {corner(i, j), corner(i, j + 1), corner(i + 1, j + 1)});
            vertices.insert(vertices.end(), {corner(i, j), corner(i + 1, j + 1), corner(i + 1, j)});
        }
    }
    return vertices;
}

// A painter's widget that draws a mesh: its painter draws through a layer, never straight into an image.
class MeshWidget : public QWidget {
public:
    MeshWidget(std::vector<MeshVertex> vertices, MeshRasterizer::Paint paint)
        : m_vertices(std::move(vertices))
        , m_paint(std::move(paint))
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        MeshRasterizer::paint(painter, m_vertices, m_paint);
    }

private:
    std::vector<MeshVertex> m_vertices;
    MeshRasterizer::Paint m_paint;
};

TEST(MeshRasterizer, TrianglesSharingAnEdgeCoverEachPixelOnce)
{
    // Quads split along a diagonal; several put pixel centres exactly on the shared edge or on the outline.
    const struct {
        const char *name;
        QPointF a, b, c, d; // the quad, split along a–c
    } rows[] = {
        {"axis-aligned on pixel corners", {0, 0}, {16, 0}, {16, 16}, {0, 16}},
        {"axis-aligned through pixel centres", {0.5, 0.5}, {16.5, 0.5}, {16.5, 16.5}, {0.5, 16.5}},
        {"diagonal through pixel centres", {2.5, 1.5}, {20.5, 3.5}, {18.5, 21.5}, {1.5, 19.5}},
        {"fractional and steep", {3.17, 0.2}, {9.93, 2.61}, {7.4, 23.8}, {1.05, 17.33}},
        {"shallow", {0.3, 6.1}, {23.7, 4.9}, {23.2, 9.6}, {0.9, 8.8}},
    };
    // A second coat of a translucent colour would change the pixel, so a doubled pixel shows.
    const QRgb translucent = 0x80402010;
    const QRgb once = qPremultiply(translucent);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QImage target = transparentImage(24, 24);
        drawColours(target,
            {at(row.a.x(), row.a.y(), translucent), at(row.b.x(), row.b.y(), translucent),
                at(row.c.x(), row.c.y(), translucent), at(row.a.x(), row.a.y(), translucent),
                at(row.c.x(), row.c.y(), translucent), at(row.d.x(), row.d.y(), translucent)});
        const QPolygonF quad({row.a, row.b, row.c, row.d});
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 24; ++x) {
                const QRgb pixel = target.pixel(x, y);
                ASSERT_TRUE(pixel == 0 || pixel == once) << "doubled at " << x << ", " << y;
                // A centre well inside the quad is covered, one well outside is not; the outline's own pixels
                // belong to the fill rule.
                const QPointF centre(x + 0.5, y + 0.5);
                const bool inside = quad.containsPoint(centre, Qt::OddEvenFill);
                bool nearOutline = false;
                for (int e = 0; e < 4; ++e) {
                    const QLineF edge(quad[e], quad[(e + 1) % 4]);
                    const QPointF n = edge.normalVector().unitVector().p2() - edge.p1();
                    nearOutline = nearOutline || std::abs(QPointF::dotProduct(centre - edge.p1(), n)) < 1e-6;
                }
                if (!nearOutline) {
                    ASSERT_EQ(pixel == once, inside) << "at " << x << ", " << y;
                }
            }
        }
    }
}

TEST(MeshRasterizer, AFanAroundOneVertexLeavesNoSeam)
{
    // Twelve triangles around a vertex at a pixel centre: together they cover the dodecagon once, the centre pixel
    // included, in the centre's colour.
    std::vector<MeshVertex> fan;
    const QPointF centre(20.5, 20.5);
    for (int k = 0; k < 12; ++k) {
        const double a0 = k * M_PI / 6;
        const double a1 = (k + 1) * M_PI / 6;
        fan.push_back({centre, {}, 0x80A06020});
        fan.push_back({centre + 17.3 * QPointF(std::cos(a0), std::sin(a0)), {}, 0x80A06020});
        fan.push_back({centre + 17.3 * QPointF(std::cos(a1), std::sin(a1)), {}, 0x80A06020});
    }
    QImage target = transparentImage(41, 41);
    drawColours(target, fan);
    const QRgb once = qPremultiply(0x80A06020);
    int covered = 0;
    for (int y = 0; y < 41; ++y) {
        for (int x = 0; x < 41; ++x) {
            const QRgb pixel = target.pixel(x, y);
            ASSERT_TRUE(pixel == 0 || pixel == once) << "doubled at " << x << ", " << y;
            covered += pixel == once;
            if (std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y()) < 16) {
                ASSERT_EQ(pixel, once) << "hole at " << x << ", " << y;
            }
        }
    }
    EXPECT_GT(covered, 800);
}

TEST(MeshRasterizer, VertexColoursAreExactAtTheVerticesAndLinearBetween)
{
    // A right triangle whose corner at (2.5, 2.5) sits on its top and left edges, so it owns that pixel; the fan
    // centre of the previous test is the other case. Colours are premultiplied from ARGB.
    const QRgb corner = 0xC0336699;
    const QRgb right = 0xFFFF0000;
    const QRgb below = 0x4000FF40;
    QImage target = transparentImage(40, 40);
    drawColours(target, {at(2.5, 2.5, corner), at(34.5, 2.5, right), at(2.5, 34.5, below)}, Composite::Source);
    EXPECT_EQ(target.pixel(2, 2), qPremultiply(corner));
    // Along the top edge the colour moves from the corner's to the right one's, linearly in premultiplied terms.
    for (const int x : {10, 18, 26}) {
        const double f = (x - 2) / 32.0;
        const QRgb a = qPremultiply(corner);
        const QRgb b = qPremultiply(right);
        const QRgb pixel = target.pixel(x, 2);
        for (const int shift : {0, 8, 16, 24}) {
            const double expected = ((a >> shift) & 0xFF) * (1 - f) + ((b >> shift) & 0xFF) * f;
            EXPECT_NEAR(double((pixel >> shift) & 0xFF), expected, 1.0) << "x " << x << " channel " << shift;
        }
    }
}

TEST(MeshRasterizer, AWholePageMeshOfWhiteVerticesEqualsDrawImage)
{
    const QSizeF page(120, 90);
    for (const double ratio : {1.0, 2.0, 1.5}) {
        SCOPED_TRACE(ratio);
        QImage texture = pattern(int(page.width() * ratio), int(page.height() * ratio));
        texture.setDevicePixelRatio(ratio);
        const auto target = [&] {
            QImage image(texture.size(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(0xFF204060);
            return image;
        };
        QImage expected = target();
        {
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRectF(QPointF(0, 0), page), texture);
        }
        QImage drawn = target();
        {
            QPainter painter(&drawn);
            MeshRasterizer::paint(
                painter, pageGrid(page, ratio, 7, 5), {Shading::Modulate, Composite::SourceOver, texture, 0xFFFFFFFF});
        }
        const ImageDiff diff = diffImages(drawn, expected);
        EXPECT_LE(diff.largest, 1) << describe(diff).toStdString();
    }
}

TEST(MeshRasterizer, APainterWithoutAnImageDrawsThroughALayerToTheSamePixels)
{
    const QImage texture = pattern(90, 70);
    std::vector<MeshVertex> mesh = pageGrid(QSizeF(90, 70), 1, 4, 3);
    // Bend the grid so that every pixel is sampled between texels and shaded.
    for (MeshVertex &vertex : mesh) {
        vertex.position += QPointF(3 * std::sin(vertex.texture.y() / 9), 2 * std::cos(vertex.texture.x() / 7));
        const int g = 150 + int(vertex.texture.x()) % 100;
        vertex.colour = qRgb(g, g, g);
    }
    const MeshRasterizer::Paint paint {Shading::Modulate, Composite::SourceOver, texture, 0xFFFFFFFF};
    QImage direct(100, 80, QImage::Format_ARGB32_Premultiplied);
    direct.fill(0xFF808080);
    {
        QPainter painter(&direct);
        painter.translate(4, 3);
        MeshRasterizer::paint(painter, mesh, paint);
    }
    MeshWidget widget(mesh, paint);
    widget.resize(100, 80);
    QImage layered(100, 80, QImage::Format_ARGB32_Premultiplied);
    layered.fill(0xFF808080);
    widget.render(&layered, QPoint(), QRegion(), QWidget::RenderFlags());
    // The widget draws from its own origin; move the direct picture's content to match.
    QImage shifted(100, 80, QImage::Format_ARGB32_Premultiplied);
    shifted.fill(0xFF808080);
    {
        QPainter painter(&shifted);
        MeshRasterizer::paint(painter, mesh, paint);
    }
    const ImageDiff diff = diffImages(layered, shifted);
    EXPECT_LE(diff.largest, 1) << describe(diff).toStdString();
}

TEST(MeshRasterizer, TrianglesPartlyOutsideAreClippedAndDegenerateOnesSkipped)
{
    const QRgb red = 0xFFE03020;
    const std::vector<MeshVertex> big = {at(-30, -10, red), at(50, 4, 0xFF20E030), at(6, 45, 0xFF2030E0)};
    // Drawn into a small target and into a large one offset so that nothing is cut: the small one is a window
    // onto the large one.
    QImage small = transparentImage(20, 20);
    drawColours(small, big);
    QImage large = transparentImage(100, 100);
    std::vector<MeshVertex> moved = big;
    for (MeshVertex &vertex : moved)
        vertex.position += QPointF(40, 40);
    drawColours(large, moved);
    EXPECT_EQ(diffImages(small, large.copy(40, 40, 20, 20)).largest, 0);

    // A clip rectangle holds the drawing inside it.
    QImage clipped = transparentImage(20, 20);
    MeshRasterizer(clipped, QTransform(), QRect(5, 6, 7, 8))
        .drawTriangles(big, {Shading::VertexColour, Composite::SourceOver, {}, 0});
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(clipped.pixel(x, y) != 0, QRect(5, 6, 7, 8).contains(x, y)) << x << ", " << y;
    }

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char *name;
        std::vector<MeshVertex> triangle;
    } degenerate[] = {
        {"a point", {at(5, 5, red), at(5, 5, red), at(5, 5, red)}},
        {"collinear", {at(1, 1, red), at(9, 9, red), at(17, 17, red)}},
        {"thinner than the snapping grid", {at(1, 1, red), at(19, 1.001, red), at(10, 1.0005, red)}},
        {"not a number", {at(nan, 1, red), at(19, 1, red), at(10, 19, red)}},
        {"infinite", {at(1, 1, red), at(inf, 1, red), at(10, 19, red)}},
        {"beyond the coordinate range", {at(1, 1, red), at(1e9, 1, red), at(10, 19, red)}},
    };
    for (const auto &row : degenerate) {
        SCOPED_TRACE(row.name);
        QImage target = transparentImage(20, 20);
        std::vector<MeshVertex> vertices = row.triangle;
        // A good triangle after the bad one is still drawn.
        vertices.insert(vertices.end(), {at(0, 0, red), at(4, 0, red), at(0, 4, red)});
        drawColours(target, vertices);
        int covered = 0;
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x)
                covered += target.pixel(x, y) != 0;
        }
        // The centres strictly inside the 4 × 4 corner; those on its diagonal lie on a right edge, not owned.
        EXPECT_EQ(covered, 6);
    }
}

TEST(MeshRasterizer, TexturesAreSampledBilinearlyAndClampedAtTheirEdges)
{
    QImage texture(2, 2, QImage::Format_ARGB32_Premultiplied);
    texture.setPixel(0, 0, 0xFF000000);
    texture.setPixel(1, 0, 0xFFFF0000);
    texture.setPixel(0, 1, 0xFF0000FF);
    texture.setPixel(1, 1, 0xFFFFFFFF);
    // One target pixel per unit of texture: pixel centres sample at (x + 0.5) − 8 texels, from far left of the
    // texture to far right of it.
    QImage target = transparentImage(20, 1);
    const auto corner = [](double x, double y) { return MeshVertex {{x, y}, {x - 8, y}, 0xFFFFFFFF}; };
    MeshRasterizer(target, QTransform::fromScale(1, 1), target.rect())
        .drawTriangles(
            std::vector {corner(0, 0), corner(20, 0), corner(20, 1), corner(0, 0), corner(20, 1), corner(0, 1)},
            {Shading::Modulate, Composite::Source, texture, 0xFFFFFFFF});
    // Row v = 0.5: the texel centres of the top row, black then red.
    EXPECT_EQ(target.pixel(0, 0), 0xFF000000u) << "clamped on the left";
    EXPECT_EQ(target.pixel(8, 0), 0xFF000000u) << "on the first centre";
    EXPECT_EQ(target.pixel(9, 0), 0xFFFF0000u) << "on the second centre";
    EXPECT_EQ(target.pixel(19, 0), 0xFFFF0000u) << "clamped on the right";

    // Half-way between the four centres: their mean.
    QImage middle = transparentImage(1, 1);
    const auto at = [](double x, double y, QPointF texel) { return MeshVertex {{x, y}, texel, 0xFFFFFFFF}; };
    MeshRasterizer(middle, QTransform(), middle.rect())
        .drawTriangles(std::vector {at(0, 0, {0.5, 0.5}), at(1, 0, {1.5, 0.5}), at(1, 1, {1.5, 1.5}),
                           at(0, 0, {0.5, 0.5}), at(1, 1, {1.5, 1.5}), at(0, 1, {0.5, 1.5})},
            {Shading::Modulate, Composite::Source, texture, 0xFFFFFFFF});
    const QRgb mean = middle.pixel(0, 0);
    EXPECT_NEAR(qRed(mean), 128, 1);
    EXPECT_NEAR(qGreen(mean), 64, 1);
    EXPECT_NEAR(qBlue(mean), 128, 1);
}

TEST(MeshRasterizer, ModulatesTheTextureAndBlendsLikeQPainter)
{
    // A flat quad of one colour over opaque pixels, in each mode, against QPainter's own composition of the same.
    const struct {
        const char *name;
        Composite mode;
        QPainter::CompositionMode qtMode;
    } modes[] = {
        {"source-over", Composite::SourceOver, QPainter::CompositionMode_SourceOver},
        {"source", Composite::Source, QPainter::CompositionMode_Source},
        {"multiply", Composite::Multiply, QPainter::CompositionMode_Multiply},
        {"screen", Composite::Screen, QPainter::CompositionMode_Screen},
    };
    const QImage base = pattern(16, 16);
    for (const QRgb colour : {0x99336699u, 0xFFF0C030u, 0x20FFFFFFu}) {
        for (const auto &row : modes) {
            SCOPED_TRACE(row.name);
            QImage drawn = base.copy();
            drawColours(drawn,
                {at(0, 0, colour), at(16, 0, colour), at(16, 16, colour), at(0, 0, colour), at(16, 16, colour),
                    at(0, 16, colour)},
                row.mode);
            QImage expected = base.copy();
            QPainter painter(&expected);
            painter.setCompositionMode(row.qtMode);
            painter.fillRect(expected.rect(), QColor::fromRgba(colour));
            painter.end();
            const ImageDiff diff = diffImages(drawn, expected);
            EXPECT_LE(diff.largest, 1) << std::hex << colour << ": " << describe(diff).toStdString();
        }
    }

    // Modulate: the texture times the corners' colour, and the paint colour's alpha over all.
    QImage texture(1, 1, QImage::Format_ARGB32_Premultiplied);
    texture.setPixel(0, 0, 0xFFC08040);
    const struct {
        const char *name;
        QRgb corner;
        QRgb paint;
        QRgb expected;
    } tints[] = {
        {"white", 0xFFFFFFFF, 0xFFFFFFFF, 0xFFC08040},
        {"grey", 0xFF808080, 0xFFFFFFFF, 0xFF604020},
        {"white at half alpha", 0x80FFFFFF, 0xFFFFFFFF, 0x80604020},
        {"paint alpha", 0xFFFFFFFF, 0x80FFFFFF, 0x80604020},
        {"coloured", 0xFF00FF80, 0xFFFFFFFF, 0xFF008020},
    };
    for (const auto &row : tints) {
        SCOPED_TRACE(row.name);
        QImage target = transparentImage(2, 2);
        const auto corner = [&](double x, double y) { return MeshVertex {{x, y}, {0.5, 0.5}, row.corner}; };
        MeshRasterizer(target, QTransform(), target.rect())
            .drawTriangles(
                std::vector {corner(0, 0), corner(2, 0), corner(2, 2), corner(0, 0), corner(2, 2), corner(0, 2)},
                {Shading::Modulate, Composite::Source, texture, row.paint});
        const QRgb pixel = target.pixel(1, 1);
        for (const int shift : {0, 8, 16, 24})
            EXPECT_NEAR(int((pixel >> shift) & 0xFF), int((row.expected >> shift) & 0xFF), 1) << shift;
    }
}

} // namespace

TEST(MeshRasterizer, ALargeMeshDrawnInBandsEqualsItsTrianglesDrawnOneByOne)
{
    // Large enough to be shared among band threads; overlapping, translucent, shaded and textured triangles whose
    // rows cross the bands' edges. Drawn one by one, each triangle is too small to share.
    const QImage texture = pattern(600, 700);
    std::vector<MeshVertex> vertices = pageGrid(QSizeF(600, 700), 1.0, 24, 28);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        vertices[i].position += QPointF(0.37 * double(i % 5), 0.61 * double(i % 3)); // cells overlap a little
        vertices[i].colour = qRgba(255 - int(i % 97), 200 + int(i % 41), 255, 120 + int(i % 131));
    }
    for (const Composite mode : {Composite::SourceOver, Composite::Multiply}) {
        for (const Shading shading : {Shading::Modulate, Shading::VertexColour}) {
            SCOPED_TRACE(int(mode) * 10 + int(shading));
            const MeshRasterizer::Paint paint {shading, mode, texture, 0xC0FFFFFF};
            QImage whole = pattern(620, 720);
            MeshRasterizer(whole, QTransform(), whole.rect()).drawTriangles(vertices, paint);
            QImage oneByOne = pattern(620, 720);
            MeshRasterizer single(oneByOne, QTransform(), oneByOne.rect());
            for (std::size_t first = 0; first + 3 <= vertices.size(); first += 3)
                single.drawTriangles(std::span(vertices).subspan(first, 3), paint);
            EXPECT_EQ(whole, oneByOne);
        }
    }
}
