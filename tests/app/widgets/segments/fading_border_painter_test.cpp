/*
 * Paints the border into a transparent image and samples single pixels, then checks which changes
 * ask for a repaint.
 */
#include "app/widgets/segments/fading_border_painter.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

TEST(FadingBorderPainter, StrokesTheTopAtFullStrengthAndFadesDownTheSides)
{
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The painter has its own block so that it is destroyed, and painting ended, before the
        // pixels are read.
        QPainter painter(&image);
        FadingBorderPainter(QColor(255, 0, 0), 16, 1).paint(painter, image.size());
    }
    EXPECT_GT(qAlpha(image.pixel(50, 0)), 200) << "the top edge";
    EXPECT_EQ(qRed(image.pixel(50, 0)), 255);
    EXPECT_LT(qAlpha(image.pixel(0, 50)), 20) << "half way down the side";
    EXPECT_EQ(qAlpha(image.pixel(50, 99)), 0) << "the bottom edge";
    EXPECT_EQ(qAlpha(image.pixel(50, 50)), 0) << "nothing inside";

    const FadingBorderPainter red(Qt::red, 16, 1);
    // Going from 16 and 1 to 8 and 2 asks for no repaint.
    EXPECT_FALSE(red.shouldRepaint(FadingBorderPainter(Qt::red, 8, 2)));
    EXPECT_TRUE(red.shouldRepaint(FadingBorderPainter(Qt::blue, 16, 1)));
}

} // namespace
