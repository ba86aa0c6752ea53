/*
 * Paints a percentage and a muted flag that are set separately. Each setter stores its value and
 * asks for a repaint only when it really changed, so repeated calls during scrolling cost nothing;
 * paintEvent takes both from the members.
 */
#include "app/widgets/articles/article_reading_ring.h"

#include <QPainter>
#include <algorithm>

namespace {

const QColor kRingGreen(0x22, 0xC5, 0x5E);
const QColor kRingMutedGrey(0x7D, 0x8E, 0x82);

} // namespace

ArticleReadingRing::ArticleReadingRing(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("articleReadingRing"));
    setFixedSize(48, 48);
}

void ArticleReadingRing::setPercent(int percent)
{
    const int clamped = std::clamp(percent, 0, 100);
    if (clamped == m_percent)
        return;
    m_percent = clamped;
    update();
}

void ArticleReadingRing::setMuted(bool muted)
{
    if (muted == m_muted)
        return;
    m_muted = muted;
    update();
}

void ArticleReadingRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor value = m_muted ? kRingMutedGrey : kRingGreen;
    QColor track = value;
    track.setAlphaF(m_muted ? 0.12 : 0.2);
    // Half the stroke keeps the pen inside the widget and the extra 1 leaves a pixel of margin: 48
    // - 2 * 3.1 gives a ring 41.8 across.
    const QRectF ring = QRectF(rect()).adjusted(kStroke / 2 + 1, kStroke / 2 + 1, -kStroke / 2 - 1, -kStroke / 2 - 1);
    painter.setPen(QPen(track, kStroke));
    painter.drawEllipse(ring);
    if (m_percent > 0) {
        QPen pen(value, kStroke);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // Sixteenths of a degree, clockwise from the top because the span is negative. The cast
        // drops the fraction: 33 percent is 1900.8, drawn as -1900.
        painter.drawArc(ring, 90 * 16, -static_cast<int>(360 * 16 * m_percent / 100.0));
    }
    QFont font = this->font();
    font.setPixelSize(11);
    font.setWeight(QFont::ExtraBold);
    painter.setFont(font);
    painter.setPen(value);
    painter.drawText(rect(), Qt::AlignCenter, label());
}
