/*
 * Paints a seed book's cover into an image and returns it encoded as PNG bytes. The drawing goes
 * from back to front: gradient, corner arcs, shelf line, title and author. Only the title's font
 * size depends on its text; the other positions and sizes are fixed by the constants below.
 */
#include "offline_seed_cover.h"

#include "app/theme/app_fonts.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kWidth = 360;
constexpr int kHeight = 540;
constexpr int kMargin = 32;

// Sizes are in pixels, so the layout does not change with the screen's resolution.
QFont coverFont(const QString &role, int pixelSize, bool bold)
{
    QFont font;
    font.setFamilies(AppFonts::familiesFor(role));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace

QByteArray OfflineSeedCover::draw(
    const QString &title, const QString &author, const QString &shelf, const QColor &colour)
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient background(0, 0, kWidth, kHeight);
    background.setColorAt(0, colour.lighter(125));
    background.setColorAt(1, colour.darker(160));
    painter.fillRect(image.rect(), background);

    // A quiet ornament: two arcs behind the title.
    painter.setPen(QPen(QColor(255, 255, 255, 40), 18));
    // Both circles are centred on a corner, so only a quarter of each falls inside the image.
    painter.drawEllipse(QPoint(kWidth, 0), 190, 190);
    painter.drawEllipse(QPoint(0, kHeight), 150, 150);

    painter.setPen(QColor(255, 255, 255, 210));
    painter.setFont(coverFont(AppFonts::sans, 17, false));
    painter.drawText(QRect(kMargin, kMargin, kWidth - 2 * kMargin, 30), Qt::AlignLeft | Qt::AlignVCenter, shelf);
    painter.fillRect(QRect(kMargin, kMargin + 38, 56, 4), QColor(255, 255, 255, 200));

    painter.setPen(Qt::white);
    // The box is 360 - 2 * 32 = 296 wide and runs from 120 to 420. That keeps it clear of the
    // shelf's bar, which ends at 74, and of the author's box, which starts at 448.
    const QRect titleBox(kMargin, 120, kWidth - 2 * kMargin, 300);
    int size = 42;
    QFont titleFont = coverFont(AppFonts::serif, size, true);
    // The largest size at which the whole title fits its box.
    while (size > 18) {
        titleFont.setPixelSize(size);
        // Width is tested as well as height because word wrapping does not break a single long
        // word, which can stick out of the box at a large size.
        const QRect needed = QFontMetrics(titleFont).boundingRect(titleBox, Qt::TextWordWrap | Qt::AlignLeft, title);
        if (needed.height() <= titleBox.height() && needed.width() <= titleBox.width())
            break;
        size -= 2;
    }
    painter.setFont(titleFont);
    painter.drawText(titleBox, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, title);

    painter.setPen(QColor(255, 255, 255, 230));
    painter.setFont(coverFont(AppFonts::sans, 18, false));
    painter.drawText(QRect(kMargin, kHeight - kMargin - 60, kWidth - 2 * kMargin, 60),
        Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignBottom, author);
    // Painting is finished before the image is encoded below.
    painter.end();

    QByteArray png;
    // The buffer writes straight into png and does not own it, so png is declared first and
    // outlives it.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}
