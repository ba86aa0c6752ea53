/*
 * Paints a faint track and over it either a fill from the left or a moving segment, both clipped
 * to the track's round ends. The owner supplies the motion value; the bar runs no timer of its
 * own.
 */
#include "app/widgets/books/download_progress_bar.h"

#include "app/controllers/books/book_download_texts.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

DownloadProgressBar::DownloadProgressBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("downloadProgressBar"));
    setFixedHeight(7);
    setAccessibleName(BookDownloadTexts::progressLabel);
}

void DownloadProgressBar::setState(double shownProgress, bool sweeping, double cycle, QColor color)
{
    // Keeps the fill within the track when the progress given lies outside 0 to 1.
    m_progress = std::clamp(shownProgress, 0.0, 1.0);
    m_sweeping = sweeping;
    m_cycle = cycle;
    m_color = color;
    update();
}

void DownloadProgressBar::setAccessibleValue(std::optional<int> percent)
{
    setAccessibleDescription(percent ? QString::number(*percent) : QString());
}

void DownloadProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = height() / 2.0;
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), radius, radius);
    QColor faint = m_color;
    faint.setAlphaF(0.16);
    painter.fillPath(track, faint);
    // The clip hides the part of the sweeping segment beyond the ends and keeps a very short fill
    // inside the round start.
    painter.setClipPath(track);
    QRectF fill;
    if (m_sweeping) {
        // A third of the track sliding from before the start to past the end once per cycle (three sweeps).
        const double phase = std::fmod(m_cycle * 3, 1.0);
        // At width 300 the segment is 100 wide and its left edge runs from -100 to 300; cycle 0.5
        // gives phase 0.5 and a left edge at 100.
        const qreal segment = width() / 3.0;
        fill = QRectF(-segment + phase * (width() + segment), 0, segment, height());
    } else {
        fill = QRectF(0, 0, width() * m_progress, height());
    }
    QPainterPath bar;
    bar.addRoundedRect(fill, radius, radius);
    painter.fillPath(bar, m_color);
}
