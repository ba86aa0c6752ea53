#include "app/utils/raster/long_line.h"
#include "tests/support/image_diff.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

QImage paper(QSizeF size, double ratio)
{
    QImage image(qRound(size.width() * ratio), qRound(size.height() * ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(0xFFFCF9F2);
    return image;
}

} // namespace

// Drawn in strips, a line across the page looks as Qt draws it whole: no row twice, none missed, its round ends
// where they were. A channel may differ by 3: the pieces' ends round to Qt's 1/64 of a pixel apart from the line's.
TEST(LongLine, LooksAsQtDrawsItWhole)
{
    constexpr QSizeF kPage(700, 1000);
    const struct {
        const char *name;
        QLineF line;
        double ratio;
        double width;
        QColor colour;
    } rows[] = {
        {"downAcrossAtTwo", {120.3, 0.5, 520.7, 999.5}, 2, 2.0, QColor(35, 30, 25, 160)},
        {"upAcrossAtOne", {680.2, 990.1, 10.6, 3.4}, 1, 1.25, QColor(0, 0, 0, 120)},
        {"uprightAtAnOddRatio", {350.5, -20, 352.25, 1030}, 1.25, 2.0, QColor(255, 255, 255, 170)},
        {"shortStaysWhole", {10, 10, 300, 80}, 2, 2.0, QColor(0, 0, 0, 200)},
        {"endsOffThePage", {-100, -300, 900, 1400}, 1, 1.25, QColor(0, 0, 0, 90)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QPen pen(row.colour, row.width, Qt::SolidLine, Qt::RoundCap);
        QImage whole = paper(kPage, row.ratio);
        QImage strips = whole.copy();
        for (QImage *image : {&whole, &strips}) {
            QPainter painter(image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(pen);
            if (image == &whole)
                painter.drawLine(row.line);
            else
                drawLongLine(painter, row.line);
        }
        const ImageDiff diff = diffImages(strips, whole, 3);
        EXPECT_EQ(diff.pixelsOverLimit, 0) << describe(diff).toStdString();
        EXPECT_NE(strips, paper(kPage, row.ratio)); // the line is there
    }
}
