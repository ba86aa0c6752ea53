#include "app/shell/unsaved_work_closer.h"

#include "app/services/error_reporting/global_error_handler.h"
#include "app/widgets/kit/navigator.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QSessionManager>
#include <memory>
#include <optional>

namespace {

struct SessionAnswer {
    std::optional<bool> mayEnd;
};

QCoro::Task<> settleInto(QPointer<Navigator> navigator, std::shared_ptr<SessionAnswer> answer)
{
    bool settled = true;
    if (navigator) {
        QCoro::Task<bool> settling = navigator->settleUnsavedWork();
        settled = co_await std::move(settling);
    }
    answer->mayEnd = settled;
}

} // namespace

UnsavedWorkCloser::UnsavedWorkCloser(Navigator &navigator)
    : QObject(&navigator)
    , m_navigator(&navigator)
{
    setObjectName(QStringLiteral("unsaved-work-closer"));
    // The window is the one the navigator ends up in; it is known only once the tree is built, so every close of a
    // window is seen and that one is picked.
    qApp->installEventFilter(this);
#ifndef QT_NO_SESSIONMANAGER
    connect(qApp, &QGuiApplication::commitDataRequest, this, &UnsavedWorkCloser::commitData, Qt::DirectConnection);
#endif
}

bool UnsavedWorkCloser::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Close || !m_navigator || !watched->isWidgetType()
        || static_cast<QWidget *>(watched) != m_navigator->window() || !m_navigator->holdsUnsavedWork())
        return false;
    event->ignore();
    if (!m_asking)
        GlobalErrorHandler::startGuarded(closeAfterAsking(static_cast<QWidget *>(watched)));
    return true;
}

QCoro::Task<> UnsavedWorkCloser::closeAfterAsking(QPointer<QWidget> window)
{
    QPointer<UnsavedWorkCloser> self = this;
    m_asking = true;
    QCoro::Task<bool> settling = m_navigator->settleUnsavedWork();
    const bool settled = co_await std::move(settling);
    if (!self)
        co_return;
    m_asking = false;
    // Nothing unsaved is left: this close goes through, and the last window's close ends the program.
    if (settled && window)
        window->close();
}

bool UnsavedWorkCloser::allowSessionEnd(bool mayInteract)
{
    if (!m_navigator || !m_navigator->holdsUnsavedWork() || !mayInteract || m_asking)
        return true;
    m_asking = true;
    auto answer = std::make_shared<SessionAnswer>();
    GlobalErrorHandler::startGuarded(settleInto(m_navigator, answer));
    // The session manager waits for the answer: the questions run in a loop of their own until it is given. (Not a
    // QEventLoop: one started after a quit was asked for returns at once.)
    while (!answer->mayEnd)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    m_asking = false;
    return answer->mayEnd.value_or(true);
}

void UnsavedWorkCloser::commitData(QSessionManager &manager)
{
#ifndef QT_NO_SESSIONMANAGER
    if (!m_navigator || !m_navigator->holdsUnsavedWork())
        return;
    const bool mayInteract = manager.allowsInteraction();
    const bool mayEnd = allowSessionEnd(mayInteract);
    if (mayInteract)
        manager.release();
    if (!mayEnd)
        manager.cancel();
#else
    Q_UNUSED(manager);
#endif
}
