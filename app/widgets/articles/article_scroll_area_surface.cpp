#include "app/widgets/articles/article_scroll_area_surface.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QTimer>

ArticleScrollAreaSurface::ArticleScrollAreaSurface(QAbstractScrollArea *area, QObject *parent)
    : QObject(parent)
    , m_area(area)
{
    if (area)
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &ArticleScrollAreaSurface::scrolled);
}

std::optional<ArticleScrollMetrics> ArticleScrollAreaSurface::metrics() const
{
    if (!m_area || !m_area->viewport() || m_area->viewport()->height() <= 0)
        return std::nullopt; // not laid out yet
    const QScrollBar *bar = m_area->verticalScrollBar();
    return ArticleScrollMetrics {.offset = double(bar->value()),
        .minExtent = double(bar->minimum()),
        .maxExtent = double(bar->maximum()),
        .viewportHeight = double(m_area->viewport()->height())};
}

void ArticleScrollAreaSurface::jumpTo(double offset)
{
    if (m_area)
        m_area->verticalScrollBar()->setValue(qRound(offset));
}

void ArticleScrollAreaSurface::afterNextFrame(std::function<void()> callback)
{
    if (m_area)
        m_area->viewport()->update();
    // Queued behind the layout and paint events already posted. Not tied to this object: the reader replaces
    // its scroll area on every content change, and a pending restore must still run (its callback checks
    // that its own owner lives).
    QTimer::singleShot(0, std::move(callback));
}
