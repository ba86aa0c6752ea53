/*
 * Keeps an administrator's list of support threads current by loading pages, merging them by owner
 * and polling while the application is resumed. The first load, the poll and the return to the
 * foreground all go through load(), where the busy flag lets one request run at a time. A
 * generation counter, raised when the account changes, makes a late answer to an older request get
 * dropped.
 */
#include "app/controllers/support/admin_support_inbox_controller.h"

#include "app/controllers/support/support_failure_text.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/support/support_message_service.h"
#include "app/services/support/support_notification_service.h"
#include "app/services/support/support_texts.h"
#include "app/utils/async/clock.h"

#include <QMap>
#include <QPointer>
#include <algorithm>

AdminSupportInboxController::AdminSupportInboxController(SupportScreenContext context, QObject *parent)
    : QObject(parent)
    , m_context(std::move(context))
{
}

AdminSupportInboxController::~AdminSupportInboxController()
{
    // The poll and the subscription call back into this object, so both are cancelled before its
    // members go. The service exists only once a load has run, hence the null check.
    ++m_generation;
    m_poll.cancel();
    m_accountSubscription.cancel();
    if (m_messages)
        m_messages->dispose();
}

void AdminSupportInboxController::start()
{
    m_accountSubscription
        = m_context.notifications->accountChanges().listen([this](const SupportAccountChange &) { accountChanged(); });
    startPoll();
    GlobalErrorHandler::startGuarded(load());
}

void AdminSupportInboxController::startPoll()
{
    m_poll = m_context.clock->periodic(kPollInterval, [this] {
        // With no m_isCurrent set, every tick loads; otherwise ticks are skipped while it returns
        // false, though the timer keeps running.
        if (!m_isCurrent || m_isCurrent())
            GlobalErrorHandler::startGuarded(load());
    });
}

void AdminSupportInboxController::lifecycleChanged(AppLifecycleState state)
{
    if (state == AppLifecycleState::Resumed) {
        startPoll();
        GlobalErrorHandler::startGuarded(load());
    } else {
        m_poll.cancel();
    }
}

QCoro::Task<> AdminSupportInboxController::load(bool older)
{
    if (m_state.busy)
        co_return;
    QPointer self = this;
    const quint64 generation = m_generation;
    m_state.busy = true;
    emit changed();
    if (!m_messages)
        m_messages = m_context.makeMessages();
    // This copy keeps the service object alive until the request ends, even if the controller is
    // destroyed meanwhile.
    const std::shared_ptr<SupportMessageService> service = m_messages;
    SupportNotificationService *notifications = m_context.notifications;
    std::optional<qint64> beforeId;
    // Threads are sorted by falling lastMessageId, so the last one marks where the older page
    // begins: with 90, 75 and 60 loaded, 60 is passed.
    if (older && !m_state.threads.isEmpty())
        beforeId = m_state.threads.back().lastMessageId;
    std::exception_ptr failure;
    QList<SupportThread> page;
    try {
        QCoro::Task<QList<SupportThread>> fetching = service->inbox(beforeId);
        page = co_await std::move(fetching);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // The outdated result is discarded, but busy must still be cleared, or every later load would
    // return at once.
    if (generation != m_generation) {
        m_state.busy = false;
        emit changed();
        co_return;
    }
    if (!failure) {
        m_state.threads = merge(m_state.threads, page);
        // A full page counts as a sign of more, so a list ending exactly on a page boundary needs
        // one further, empty page to settle it.
        m_state.hasMore = page.size() == kPageSize;
        m_state.loading = false;
        m_state.errorText.reset();
        // The unread badge follows.
        GlobalErrorHandler::startGuarded(notifications->refresh());
    } else {
        m_state.loading = false;
        m_state.errorText = supportFailureText(failure);
    }
    m_state.busy = false;
    emit changed();
}

void AdminSupportInboxController::accountChanged()
{
    ++m_generation;
    m_state.threads.clear();
    m_state.errorText = SupportTexts::accountChanged;
    emit changed();
}

void AdminSupportInboxController::showForPicture(State state)
{
    ++m_generation;
    m_state = std::move(state);
    emit changed();
}

QList<SupportThread> AdminSupportInboxController::merge(
    const QList<SupportThread> &current, const QList<SupportThread> &fetched)
{
    QMap<QString, SupportThread> byOwner;
    for (const SupportThread &thread : current)
        byOwner.insert(thread.ownerId, thread);
    // Fetched threads go in second and replace the held one of the same owner: A at 50 and B at
    // 40, merged with B at 60, give B, then A. Held threads absent from the page stay.
    for (const SupportThread &thread : fetched)
        byOwner.insert(thread.ownerId, thread);
    QList<SupportThread> threads = byOwner.values();
    std::stable_sort(threads.begin(), threads.end(),
        [](const SupportThread &a, const SupportThread &b) { return a.lastMessageId > b.lastMessageId; });
    return threads;
}
