/*
 * Paints a square scaled from one side length: an icon, a progress bar with a halo, and the
 * percentage. Two things lead to a repaint: setProgress with a changed value, and tick, which a
 * periodic timer calls to move the glow. Both only store a number, and paintEvent works out the
 * whole picture from it.
 */
#include "app/widgets/books/book_download_animation.h"

#include "app/platform/desktop/reduce_motion.h"
#include "app/theme/material_icons.h"
#include "app/utils/async/clock.h"
#include "app/widgets/books/book_glyph.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <cmath>

BookDownloadAnimation::BookDownloadAnimation(Clock &clock, double progress, qreal side, QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_progress(std::clamp(progress, 0.0, 1.0))
    , m_side(side)
{
    setObjectName(QStringLiteral("bookDownloadAnimation"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The widget takes whole pixels and at least one, while painting keeps the unrounded side.
    const int whole = qMax(1, qRound(side));
    setFixedSize(whole, whole);
    m_startMicros = m_clock.steadyMicros();
    // With reduced motion no timer is started, so m_glow keeps its 0 and the halo its smallest
    // size.
    if (!ReduceMotion::isEnabled())
        m_timer = m_clock.periodic(kFrame, [this] { tick(); });
}

void BookDownloadAnimation::setProgress(double progress)
{
    // Clamped before comparing, so 1.2 after 1.0 counts as no change and costs no repaint.
    const double clamped = std::clamp(progress, 0.0, 1.0);
    if (clamped == m_progress)
        return;
    m_progress = clamped;
    update();
}

QString BookDownloadAnimation::percentText(double progress)
{
    return QString::number(int(std::floor(std::clamp(progress, 0.0, 1.0) * 100))) + u'%';
}

void BookDownloadAnimation::tick()
{
    const qint64 cycle = std::chrono::duration_cast<std::chrono::microseconds>(kGlowCycle).count();
    // The remainder makes the glow start over: 2000 ms after the start it is 500 / 1500, about
    // 0.33.
    m_glow = double((m_clock.steadyMicros() - m_startMicros) % cycle) / double(cycle);
    update();
}

void BookDownloadAnimation::paintEvent(QPaintEvent *)
{
    const qreal s = m_side;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(0, 0, s, s), s * 0.1, s * 0.1);
    painter.fillPath(box, QColor(0x42, 0x8B, 0xFF, 0x26));

    const qreal iconSize = 0.4 * s;
    const qreal barHeight = 0.12 * s;
    const qreal textSize = 0.15 * s;
    // The heights add up to 0.895 of the side, so with a side of 100 the stack is 89.5 high and
    // starts at y = 5.25.
    const qreal stack = iconSize + 0.1 * s + barHeight + 0.08 * s + textSize * 1.3;
    qreal y = (s - stack) / 2;
    paintBookGlyph(painter, QRectF(0, y, s, iconSize), MaterialIcons::downloading, iconSize, Qt::white);
    y += iconSize + 0.1 * s;

    const QRectF track((s - 0.8 * s) / 2, y, 0.8 * s, barHeight);
    const qreal corner = 0.06 * s;
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, corner, corner);
    painter.fillPath(trackPath, QColor(255, 255, 255, 51));
    // At zero progress the halo is skipped too, as it would otherwise surround an empty bar.
    if (m_progress > 0) {
        const QRectF fill(track.topLeft(), QSizeF(track.width() * m_progress, track.height()));
        // The glow: white halos spreading 2 × the cycle's value beyond the fill.
        const qreal spread = 2 * m_glow;
        // The translucent rings overlap, so the halo is strongest near the bar. At a glow of 0.5
        // the spread is 1 and the rings grow by 5.5, 4 and 2.5.
        for (int ring = 3; ring >= 1; --ring) {
            const qreal grow = spread + ring * 1.5;
            QPainterPath halo;
            halo.addRoundedRect(fill.adjusted(-grow, -grow, grow, grow), corner + grow, corner + grow);
            painter.fillPath(halo, QColor(255, 255, 255, 22));
        }
        QLinearGradient gradient(fill.topLeft(), fill.topRight());
        gradient.setColorAt(0, QColor(0x21, 0x96, 0xF3));
        gradient.setColorAt(1, QColor(0x00, 0xE5, 0xFF));
        QPainterPath fillPath;
        fillPath.addRoundedRect(fill, corner, corner);
        painter.fillPath(fillPath, gradient);
    }
    y += barHeight + 0.08 * s;

    QFont font = painter.font();
    font.setPixelSize(qMax(1, qRound(textSize)));
    font.setBold(true);
    painter.setFont(font);
    const QRectF textBox(0, y, s, textSize * 1.3);
    const QString text = percentText(m_progress);
    painter.setPen(QColor(0, 0, 0, 110));
    painter.drawText(textBox.translated(0, 1), Qt::AlignCenter, text);
    painter.setPen(Qt::white);
    painter.drawText(textBox, Qt::AlignCenter, text);
}
