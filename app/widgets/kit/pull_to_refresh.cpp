#include "app/widgets/kit/pull_to_refresh.h"

#include "app/services/error_reporting/global_error_handler.h"
#include "app/widgets/kit/busy_ring.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

constexpr int kRingSize = 28;
constexpr int kRingInset = 12;

} // namespace

PullToRefresh::PullToRefresh(
    QAbstractScrollArea *area, std::function<QCoro::Task<>()> onRefresh, Edge edge, QWidget *parent)
    : QWidget(parent)
    , m_area(area)
    , m_onRefresh(std::move(onRefresh))
    , m_edge(edge)
    , m_ring(new BusyRing(QColor(0xFF2F654B), 3, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    m_ring->setObjectName(QStringLiteral("pull-to-refresh-ring"));
    m_ring->setFixedSize(kRingSize, kRingSize);
    m_ring->hide();
    area->viewport()->installEventFilter(this);
}

bool PullToRefresh::atPullEdge() const
{
    const QScrollBar *bar = m_area->verticalScrollBar();
    return m_edge == Edge::Top ? bar->value() <= bar->minimum() : bar->value() >= bar->maximum();
}

bool PullToRefresh::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_area->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Wheel: {
        // A positive delta scrolls towards the top.
        const int delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
        const int pull = m_edge == Edge::Top ? delta : -delta;
        if (pull <= 0 || !atPullEdge()) {
            m_wheel = 0;
            break;
        }
        m_wheel += pull;
        if (m_wheel >= kWheelThreshold) {
            m_wheel = 0;
            refresh();
        }
        break;
    }
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && atPullEdge())
            m_dragStart = static_cast<QMouseEvent *>(event)->position().toPoint().y();
        break;
    case QEvent::MouseButtonRelease:
        if (m_dragStart) {
            const int moved = static_cast<QMouseEvent *>(event)->position().toPoint().y() - *m_dragStart;
            m_dragStart.reset();
            if ((m_edge == Edge::Top ? moved : -moved) >= kDragThreshold && atPullEdge())
                refresh();
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void PullToRefresh::refresh()
{
    if (m_running || !m_onRefresh)
        return;
    GlobalErrorHandler::startGuarded(run());
}

QCoro::Task<> PullToRefresh::run()
{
    QPointer self = this;
    m_running = true;
    placeRing();
    m_ring->show();
    m_ring->raise();
    QCoro::Task<> refreshing = m_onRefresh();
    co_await std::move(refreshing);
    if (!self)
        co_return;
    m_running = false;
    m_ring->hide();
}

void PullToRefresh::placeRing()
{
    const int y = m_edge == Edge::Top ? kRingInset : height() - kRingInset - kRingSize;
    m_ring->move((width() - kRingSize) / 2, y);
}

void PullToRefresh::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeRing();
}
