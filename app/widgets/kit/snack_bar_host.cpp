/*
 * Shows queued messages one at a time at the bottom of a window. The helper functions at the end
 * build the content and reach the window's host through of(), which creates it on first use and
 * needs a clock installed by then. enqueue() shows a message at once if no bar is up. A timeout or
 * the bar's close request leads to dismissCurrent(), which drops the bar and calls showNext(); an
 * empty queue hides the host.
 */
#include "app/widgets/kit/snack_bar_host.h"

#include "app/config/installed_sanitizers.h"
#include "app/utils/async/clock.h"

#include <QEvent>

using namespace std::chrono_literals;

namespace {

constexpr int kMargin = 16;
constexpr auto kToolkitDefaultDuration = 4s;

Clock *&installedClock()
{
    static Clock *clock = nullptr;
    return clock;
}

} // namespace

SnackBarHost::SnackBarHost(Clock &clock, QWidget *window)
    : QWidget(window)
    , m_clock(clock)
{
    setObjectName(QStringLiteral("SnackBarHost"));
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
    // No layout places the host, so it follows the window's resizes through this filter.
    window->installEventFilter(this);
}

void SnackBarHost::setClock(Clock *clock)
{
    installedClock() = clock;
}

SnackBarHost *SnackBarHost::of(QWidget *context)
{
    QWidget *window = context->window();
    if (auto *host = window->findChild<SnackBarHost *>(QString(), Qt::FindDirectChildrenOnly))
        return host;
    Clock *clock = installedClock();
    if (clock == nullptr)
        qFatal("SnackBarHost: no clock installed; the program's owner installs its own at its start");
    return new SnackBarHost(*clock, window);
}

void SnackBarHost::enqueue(SnackBarContent content)
{
    m_queue.enqueue(std::move(content));
    if (m_current == nullptr)
        showNext();
}

void SnackBarHost::dismissCurrent()
{
    // Cancelled first, so a timer started for this bar cannot dismiss the next one.
    m_timer.cancel();
    if (m_current != nullptr) {
        m_current->hide();
        // Deferred because the call may come from this bar's own closeRequested signal.
        m_current->deleteLater();
        m_current = nullptr;
    }
    showNext();
}

void SnackBarHost::showNext()
{
    if (m_queue.isEmpty()) {
        hide();
        return;
    }
    auto *bar = new SnackBar(m_queue.dequeue(), this);
    m_current = bar;
    connect(bar, &SnackBar::closeRequested, this, [this, bar] {
        // A bar that was already replaced can still emit before it is deleted; it must not dismiss
        // its successor.
        if (m_current == bar)
            dismissCurrent();
    });
    // A bar with an action stays until the action is used or it is dismissed.
    if (const auto duration = bar->content().duration; duration && !bar->content().action)
        m_timer = m_clock.singleShot(*duration, [this] { dismissCurrent(); });
    place();
    bar->show();
    show();
    raise();
}

void SnackBarHost::place()
{
    QWidget *window = parentWidget();
    if (window == nullptr || m_current == nullptr)
        return;
    const int width = qMax(0, window->width() - 2 * kMargin);
    const int height = m_current->heightForWidth(width);
    // In a window of 400 by 600, a bar 52 high is 368 wide and starts at 600 - 52 - 16 = 532.
    setGeometry(kMargin, window->height() - height - kMargin, width, height);
    m_current->setGeometry(0, 0, width, height);
}

bool SnackBarHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void showErrorSnackBar(QWidget *context, const QString &message)
{
    SnackBarHost::of(context)->enqueue({.message = sanitizeUserVisibleError(message),
        .icon = SnackBarContent::Icon::ErrorOutline,
        .background = QColor::fromRgba(0xFFD95D48),
        .duration = kToolkitDefaultDuration});
}

void showInfoSnackBar(QWidget *context, const QString &message, std::optional<SnackBarAction> action,
    std::optional<std::chrono::milliseconds> duration)
{
    SnackBarHost::of(context)->enqueue({.message = message,
        .icon = SnackBarContent::Icon::InfoOutline,
        .background = QColor::fromRgba(0xFF2C3E50),
        .duration = duration.value_or(3s),
        .action = std::move(action)});
}

void showSuccessSnackBar(QWidget *context, const QString &message)
{
    SnackBarHost::of(context)->enqueue({.message = message,
        .icon = SnackBarContent::Icon::CheckCircle,
        .background = QColor::fromRgba(0xFF1C9B63),
        .duration = 3s});
}
