/*
 * Keeps a whole percentage and a muted flag, and paints them as a ring with a label. setProgress
 * rounds once, so the arc and label() read the same integer and cannot disagree.
 */
#include "app/widgets/articles/article_progress_circle.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

ArticleProgressCircle::ArticleProgressCircle(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("article-reader-progress"));
    setFixedSize(48, 48);
}

void ArticleProgressCircle::setProgress(double percent, bool muted)
{
    // NaN and infinity become 0, as std::lround has no defined result for them. Other values are
    // rounded before clamping: 99.5 gives 100 and -3 gives 0.
    const int clamped = std::isfinite(percent) ? int(std::clamp(std::lround(percent), 0L, 100L)) : 0;
    if (clamped == m_percent && muted == m_muted)
        return;
    m_percent = clamped;
    m_muted = muted;
    update();
}

QString ArticleProgressCircle::label() const
{
    return QString::number(m_percent) + u'%';
}

void ArticleProgressCircle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = 4.2;
    // A pen is centred on its outline, so half the stroke is taken off each side to keep the ring
    // inside the widget: 48 - 4.2 leaves 43.8 across.
    const QRectF ring = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    QColor value = QColor::fromRgba(m_muted ? kMuted : kLive);
    QColor track = value;
    track.setAlphaF(m_muted ? 0.12 : 0.22);
    painter.setPen(QPen(track, stroke));
    painter.drawEllipse(ring);
    if (m_percent > 0) {
        QPen pen(value, stroke);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // Qt counts arcs in sixteenths of a degree. 90 * 16 starts at the top and a negative span
        // runs clockwise, so 25 percent gives -1440, a quarter turn.
        painter.drawArc(ring, 90 * 16, -int(std::lround(360.0 * 16 * m_percent / 100.0)));
    }
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setWeight(QFont::ExtraBold);
    painter.setFont(font);
    painter.setPen(value);
    painter.drawText(rect(), Qt::AlignCenter, label());
}
