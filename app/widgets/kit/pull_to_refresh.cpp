/*
 * Stacks a hidden busy ring above a scroll area and watches the viewport's events for a pull.
 * Wheel turns and drags keep separate progress, and either one reaching its threshold calls
 * refresh(), which starts the run() coroutine unless a refresh is already running. run() raises
 * the busy flag and shows the ring; its Finish object undoes both and emits refreshFinished.
 */
#include "app/widgets/kit/pull_to_refresh.h"

#include "app/services/error_reporting/global_error_handler.h"
#include "app/widgets/kit/busy_ring.h"

#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

PullToRefresh::PullToRefresh(QScrollArea *scroll, std::function<QCoro::Task<>()> onRefresh, QWidget *parent)
    : QWidget(parent)
    , m_scroll(scroll)
    , m_onRefresh(std::move(onRefresh))
{
    setObjectName(u"pull-to-refresh"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_indicator = new QWidget(this);
    m_indicator->setObjectName(u"pull-to-refresh-indicator"_s);
    auto *indicatorLayout = new QVBoxLayout(m_indicator);
    indicatorLayout->setContentsMargins(0, 10, 0, 6);
    auto *ring = new BusyRing(QColor(0xFF2F654B), 3, m_indicator);
    ring->setFixedSize(28, 28);
    indicatorLayout->addWidget(ring, 0, Qt::AlignHCenter);
    m_indicator->hide();
    layout->addWidget(m_indicator);
    layout->addWidget(scroll, 1);
    // Wheel and mouse events over the content arrive at the viewport, so the filter sits there and
    // not on the scroll area.
    scroll->viewport()->installEventFilter(this);
}

bool PullToRefresh::atTop() const
{
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    return !bar || bar->value() <= bar->minimum();
}

bool PullToRefresh::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Wheel: {
        const int delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
        if (delta > 0 && atTop()) {
            // Notches add up: at the usual 120 each, the second reaches 240 and refreshes. A
            // downward turn, or one away from the top, starts the count again.
            m_wheelPull += delta;
            if (m_wheelPull >= kWheelThreshold) {
                m_wheelPull = 0;
                refresh();
            }
        } else {
            m_wheelPull = 0;
        }
        break;
    }
    case QEvent::MouseButtonPress:
        // A press away from the top leaves no start point, so a drag that only later reaches the
        // top does not refresh.
        m_pressY
            = atTop() ? std::optional<int>(static_cast<QMouseEvent *>(event)->position().toPoint().y()) : std::nullopt;
        break;
    case QEvent::MouseMove:
        if (m_pressY && atTop()
            && static_cast<QMouseEvent *>(event)->position().toPoint().y() - *m_pressY >= kDragThreshold) {
            m_pressY.reset(); // once per drag
            refresh();
        }
        break;
    case QEvent::MouseButtonRelease:
        m_pressY.reset();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void PullToRefresh::refresh()
{
    if (m_refreshing || !m_onRefresh)
        return;
    GlobalErrorHandler::startGuarded(run());
}

QCoro::Task<> PullToRefresh::run()
{
    // Ends the refresh however the task ends, its failure included.
    struct Finish {
        // The widget may be deleted while the refresh is awaited; the pointer is then null and
        // nothing is touched.
        QPointer<PullToRefresh> self;
        ~Finish()
        {
            if (!self)
                return;
            // Cleared before the signal, so a slot may start another refresh.
            self->m_refreshing = false;
            self->m_indicator->hide();
            emit self->refreshFinished();
        }
    } finish {this};
    m_refreshing = true;
    m_indicator->show();
    QCoro::Task<> refreshing = m_onRefresh();
    co_await std::move(refreshing);
}
