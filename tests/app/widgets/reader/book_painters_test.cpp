/*
 * Checks the small painters that decorate a book page: its frame with leaf edges, paper grain,
 * bookmark ribbon and corner cue. Geometry is tested through static functions that return shapes
 * without painting, and the drawn result by rendering into a transparent image and sampling or
 * comparing pixels. The repaint checks compare two painters built from slightly different
 * arguments.
 */
#include "app/widgets/reader/bookmark_ribbon_painter.h"
#include "app/widgets/reader/page_corner_cue_painter.h"
#include "app/widgets/reader/paper_grain_painter.h"
#include "app/widgets/reader/physical_book_frame_painter.h"
#include "tests/support/image_diff.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Works for a painter type with a paint method taking a QPainter and a size. Pixels it leaves
// alone keep alpha 0, which the fill ensures, since a new QImage starts with undefined contents.
template<typename Painter>
QImage paintedBy(const Painter &painter, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter canvas(&image);
    painter.paint(canvas, QSizeF(size));
    return image;
}

} // namespace

TEST(PhysicalBookFramePainter, LeavesThickenOnTheReadSideAsTheBookGoesOn)
{
    const auto start = PhysicalBookFramePainter::leaves(QSizeF(400, 600), 0, false);
    ASSERT_TRUE(start);
    // The two depths do not add up to a constant: 1.5 + 8.5 is 10 at the start, 5 + 3 is 8 at the
    // end.
    EXPECT_DOUBLE_EQ(start->readDepth, 1.5);
    EXPECT_DOUBLE_EQ(start->unreadDepth, 8.5);
    // Spine on the left: read leaves stick out left of 11, unread right of 388.
    EXPECT_DOUBLE_EQ(start->bottom.left(), 11 - 1.5);
    EXPECT_DOUBLE_EQ(start->bottom.right(), 388 + 8.5);
    const auto end = PhysicalBookFramePainter::leaves(QSizeF(400, 600), 1, false);
    EXPECT_DOUBLE_EQ(end->readDepth, 5);
    EXPECT_DOUBLE_EQ(end->unreadDepth, 3);

    // Right to left the spine and the outer edge swap sides.
    const auto mirrored = PhysicalBookFramePainter::leaves(QSizeF(400, 600), 0, true);
    // This is the left-to-right result reflected in a width of 400: the unread edge at 396.5
    // becomes 3.5, and the read edge at 9.5 becomes 390.5.
    EXPECT_DOUBLE_EQ(mirrored->bottom.left(), 12 - 8.5);
    EXPECT_DOUBLE_EQ(mirrored->bottom.right(), 389 + 1.5);
    EXPECT_LT(mirrored->outer.right(), 200);
    EXPECT_GT(mirrored->spine.left(), 200);
}

TEST(PhysicalBookFramePainter, ANarrowOrLowFrameHasOnlyItsCover)
{
    // Each size misses one limit by a single unit, 23 against a width of 24 and 15 against a
    // height of 16. The 24 by 16 case below shows that the limits themselves are allowed.
    for (const QSizeF size : {QSizeF(23, 200), QSizeF(200, 15)}) {
        EXPECT_FALSE(PhysicalBookFramePainter::leaves(size, 0.5, false));
        EXPECT_FALSE(PhysicalBookFramePainter::leaves(size, 0.5, true));
    }
    EXPECT_TRUE(PhysicalBookFramePainter::leaves(QSizeF(24, 16), 0.5, false));
    // The cover is still drawn.
    const QImage cover = paintedBy(PhysicalBookFramePainter(Qt::white, false, false, 0), QSize(23, 200));
    // The middle of the 23-wide frame, where the cover must be opaque although there are no
    // leaves.
    EXPECT_EQ(qAlpha(cover.pixel(11, 100)), 255);

    const PhysicalBookFramePainter a(Qt::white, false, false, 0.5);
    // Small progress steps are ignored to spare repaints: a change of 0.005 is not enough, one of
    // 0.02 is.
    EXPECT_FALSE(a.shouldRepaint(PhysicalBookFramePainter(Qt::white, false, false, 0.505)));
    EXPECT_TRUE(a.shouldRepaint(PhysicalBookFramePainter(Qt::white, false, false, 0.52)));
    EXPECT_TRUE(a.shouldRepaint(PhysicalBookFramePainter(Qt::white, false, true, 0.5)));
}

TEST(PaperGrainPainter, TheGrainIsFixedBySeed)
{
    const PaperGrainPainter::Grain grain = PaperGrainPainter::grainFor(QSizeF(100, 100));
    // An assertion, because the first dot is read below.
    ASSERT_EQ(grain.dots.size(), 48);
    EXPECT_EQ(grain.fibres.size(), 22);
    // Pinned coordinates catch a change in the seed or in the order of random draws. Painting
    // twice in one run, as below, could not reveal that.
    EXPECT_NEAR(grain.dots[0].centre.x(), 3.661, 0.001);
    EXPECT_NEAR(grain.dots[0].centre.y(), 68.031, 0.001);
    EXPECT_NEAR(grain.dots[0].radius, 0.7328, 0.0001);
    for (const PaperGrainPainter::Dot &dot : grain.dots) {
        EXPECT_GE(dot.radius, 0.45);
        EXPECT_LE(dot.radius, 1.1);
    }
    const PaperGrainPainter painter(false, Qt::black);
    EXPECT_EQ(paintedBy(painter, QSize(100, 100)), paintedBy(painter, QSize(100, 100)));
    EXPECT_TRUE(painter.shouldRepaint(PaperGrainPainter(true, Qt::black)));
    EXPECT_FALSE(painter.shouldRepaint(PaperGrainPainter(false, Qt::black)));
}

TEST(BookmarkRibbonPainter, HangsWithASwallowTail)
{
    const QPainterPath outline = BookmarkRibbonPainter::outline(QSizeF(18, 40));
    // With a height of 40 the notch rises to y = 33 in the middle, so (9, 30) is above it and (9,
    // 36) is within it. The point (2, 38) lies in the left tail.
    EXPECT_TRUE(outline.contains(QPointF(9, 30)));
    EXPECT_FALSE(outline.contains(QPointF(9, 36))); // inside the 7-deep notch
    EXPECT_TRUE(outline.contains(QPointF(2, 38)));
    const QImage ribbon = paintedBy(BookmarkRibbonPainter(), QSize(18, 40));
    const QColor top = ribbon.pixelColor(9, 2);
    EXPECT_GT(top.red(), 180);
    EXPECT_LT(top.green(), 80);
}

TEST(PageCornerCuePainter, RightToLeftIsTheExactMirror)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        const QImage ltr = paintedBy(PageCornerCuePainter(QColor::fromRgba(0xFFFCF9F2), dark, false), QSize(26, 26));
        const QImage rtl = paintedBy(PageCornerCuePainter(QColor::fromRgba(0xFFFCF9F2), dark, true), QSize(26, 26));
        // The rasteriser rounds antialiased edges and gradient steps by a unit or two either way.
        const ImageDiff diff = diffImages(rtl, ltr.mirrored(true, false), 2);
        EXPECT_EQ(diff.pixelsOverLimit, 0) << describe(diff).toStdString();
        // The cue sits in the bottom-right corner left to right, nothing in the top-left.
        EXPECT_GT(qAlpha(ltr.pixel(24, 24)), 0);
        EXPECT_EQ(qAlpha(ltr.pixel(2, 2)), 0);
    }
    const PageCornerCuePainter cue(Qt::white, false, false);
    EXPECT_TRUE(cue.shouldRepaint(PageCornerCuePainter(Qt::white, false, true)));
    EXPECT_FALSE(cue.shouldRepaint(PageCornerCuePainter(Qt::white, false, false)));
}
