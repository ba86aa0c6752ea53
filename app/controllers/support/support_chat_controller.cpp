/*
 * Keeps one conversation's state in m_state and announces each change through changed(). The
 * loading, sending and read-marking coroutines note m_generation and a QPointer before they wait,
 * and touch the state afterwards only if both still hold. Fetched pages and sent messages enter
 * through merge(). A successful refresh or send also schedules a next-frame check, which marks the
 * newest message read once it is in view. start() begins the account subscription and the poll,
 * and the destructor ends both.
 */
#include "app/controllers/support/support_chat_controller.h"

#include "app/controllers/support/support_failure_text.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/support/support_message_service.h"
#include "app/services/support/support_notification_service.h"
#include "app/services/support/support_request_id.h"
#include "app/utils/async/clock.h"
#include "app/utils/text/content_text.h"

#include <QMap>
#include <QPointer>

using namespace Qt::StringLiterals;

SupportChatController::SupportChatController(
    SupportScreenContext context, std::optional<QString> ownerId, QObject *parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_ownerId(std::move(ownerId))
{
}

SupportChatController::~SupportChatController()
{
    // Raised before dispose(): the QPointers clear only in the QObject destructor, so a call
    // resumed during dispose() is stopped by the generation alone.
    ++m_generation;
    m_poll.cancel();
    m_nextFrame.cancel();
    m_accountSubscription.cancel();
    if (m_messages)
        m_messages->dispose();
}

SupportMessageService &SupportChatController::messagesService()
{
    // Made on first use. The coroutines call this and then copy m_messages, so the client outlives
    // the controller for as long as a call holds it.
    if (!m_messages)
        m_messages = m_context.makeMessages();
    return *m_messages;
}

void SupportChatController::start()
{
    m_accountSubscription
        = m_context.notifications->accountChanges().listen([this](const SupportAccountChange &) { accountChanged(); });
    startPoll();
    GlobalErrorHandler::startGuarded(refresh());
}

void SupportChatController::startPoll()
{
    m_poll = m_context.clock->periodic(kPollInterval, [this] {
        // The timer keeps running under a covering page; only the request is skipped.
        if (isCurrent())
            GlobalErrorHandler::startGuarded(refresh());
    });
}

void SupportChatController::lifecycleChanged(AppLifecycleState state)
{
    // Kept for markVisibleRead(), which refuses while paused. Polling is stricter: it stops in
    // every state but Resumed.
    m_lifecycle = state;
    if (state == AppLifecycleState::Resumed) {
        startPoll();
        GlobalErrorHandler::startGuarded(refresh());
    } else {
        m_poll.cancel();
    }
}

QCoro::Task<> SupportChatController::refresh()
{
    // A poll tick, a resume and a sign-in may overlap; only one refresh runs per generation.
    if (m_state.refreshing)
        co_return;
    QPointer self = this;
    const quint64 generation = m_generation;
    m_state.refreshing = true;
    emit changed();
    messagesService();
    const std::shared_ptr<SupportMessageService> service = m_messages;
    std::exception_ptr failure;
    QList<SupportMessage> page;
    // The exception is stored, not handled here, so that the check for a stale answer comes before
    // any member is touched.
    try {
        QCoro::Task<QList<SupportMessage>> fetching = service->messages(m_ownerId);
        page = co_await std::move(fetching);
    } catch (...) {
        failure = std::current_exception();
    }
    // self is tested first, because reading m_generation of a destroyed controller would be
    // invalid. The refreshing flag can stay set here: whoever raised the generation has replaced
    // the state.
    if (!self || generation != m_generation)
        co_return;
    if (!failure) {
        // Merging keeps older pages already loaded: with 1 to 100 held, a newest page of 60 to 109
        // gives 1 to 109.
        m_state.messages = merge(m_state.messages, page);
        // Only the first page decides whether older messages may exist; later refreshes see the newest end only.
        if (m_state.loading)
            m_state.hasOlder = page.size() == kPageSize;
        m_state.loading = false;
        m_state.signInRequired = false;
        m_state.loadFailed = false;
        m_state.errorText.reset();
        afterNextFrame();
    } else {
        m_state.loading = false;
        m_state.signInRequired = isSignInFailure(failure);
        m_state.loadFailed = true;
        m_state.errorText = supportFailureText(failure);
        // Only a sign-in failure empties the chat; after other failures the messages stay beside
        // the error.
        if (m_state.signInRequired)
            m_state.messages.clear();
    }
    m_state.refreshing = false;
    emit changed();
}

QCoro::Task<> SupportChatController::send()
{
    const QString text = contentText::trimmed(m_view.input ? m_view.input() : QString());
    if (m_state.sending || text.isEmpty() || m_state.signInRequired)
        co_return;
    // A fresh state has no pendingText, so a first send gets an identifier here. If "Hi" fails,
    // sending "Hi" again reuses it, while "Hi!" gets a new one.
    if (m_state.pendingText != text) {
        m_state.pendingText = text;
        m_state.pendingRequestId = newSupportRequestId();
    }
    QPointer self = this;
    const quint64 generation = m_generation;
    m_state.sending = true;
    m_state.errorText.reset();
    emit changed();
    messagesService();
    const std::shared_ptr<SupportMessageService> service = m_messages;
    std::exception_ptr failure;
    SupportMessage stored;
    try {
        QCoro::Task<SupportMessage> sending = service->send(m_ownerId, *m_state.pendingRequestId, text);
        stored = co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || generation != m_generation)
        co_return;
    if (!failure) {
        // Shown at once, without waiting for the poll; a refresh that already brought the message
        // leaves no duplicate, since the identifiers match.
        m_state.messages = merge(m_state.messages, {stored});
        m_state.pendingRequestId.reset();
        m_state.pendingText.reset();
        // Text typed while the message was on its way stays.
        if (m_view.input && contentText::trimmed(m_view.input()) == text && m_view.clearInput)
            m_view.clearInput();
        // Comes before the scheduled check, so that the distance is measured after the jump.
        if (m_view.jumpToNewest)
            m_view.jumpToNewest();
        afterNextFrame();
    } else {
        // The pending identifier stays, so a retry of the same text is recognised as the same message.
        m_state.errorText = supportFailureText(failure);
        // When true, send() returns early until a refresh succeeds or the account changes.
        m_state.signInRequired = isSignInFailure(failure);
    }
    m_state.sending = false;
    emit changed();
}

QCoro::Task<> SupportChatController::older()
{
    // An empty list has no oldest message to page back from.
    if (m_state.loadingOlder || m_state.messages.isEmpty())
        co_return;
    QPointer self = this;
    const quint64 generation = m_generation;
    m_state.loadingOlder = true;
    emit changed();
    messagesService();
    const std::shared_ptr<SupportMessageService> service = m_messages;
    std::exception_ptr failure;
    QList<SupportMessage> page;
    try {
        // merge() keeps identifiers ascending, so the front one is the oldest and marks where the
        // older page ends.
        QCoro::Task<QList<SupportMessage>> fetching = service->messages(m_ownerId, m_state.messages.front().id);
        page = co_await std::move(fetching);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || generation != m_generation)
        co_return;
    if (!failure) {
        m_state.messages = merge(m_state.messages, page);
        // A full page of 50 suggests more, 49 ends the paging. If exactly 50 were left, one
        // further request returns an empty page and clears the flag.
        m_state.hasOlder = page.size() == kPageSize;
    } else {
        m_state.errorText = supportFailureText(failure);
    }
    m_state.loadingOlder = false;
    emit changed();
}

void SupportChatController::afterNextFrame()
{
    // Waits for the event loop, so that the screen can react to changed() before its distance is
    // read.
    m_nextFrame = m_context.clock->singleShot(std::chrono::milliseconds(0), [this] { markVisibleRead(); });
}

void SupportChatController::markVisibleRead()
{
    // Nothing has come through the service yet (a picture's fixed state).
    if (!m_messages)
        return;
    // A missing callback and a list not yet laid out both count as not seen.
    const std::optional<double> distance = m_view.distanceFromNewest ? m_view.distanceFromNewest() : std::nullopt;
    if (!distance || *distance > kReadDistance || m_state.messages.isEmpty() || !isCurrent()
        || m_lifecycle == AppLifecycleState::Paused)
        return;
    const qint64 newest = m_state.messages.back().id;
    // Without this each poll would mark the same message again.
    if (newest <= m_readThrough)
        return;
    // Set before the call, so that checks made while it runs do not repeat it; markRead() sets it
    // back to 0 on failure.
    m_readThrough = newest;
    GlobalErrorHandler::startGuarded(markRead(newest, m_generation));
}

QCoro::Task<> SupportChatController::markRead(qint64 throughId, quint64 generation)
{
    QPointer self = this;
    const std::shared_ptr<SupportMessageService> service = m_messages;
    SupportNotificationService *notifications = m_context.notifications;
    bool marked = true;
    try {
        QCoro::Task<> marking = service->markRead(throughId, m_ownerId);
        co_await std::move(marking);
    } catch (...) {
        marked = false;
    }
    if (!self || generation != m_generation)
        co_return;
    if (!marked) {
        // Silent, and armed again for the next trigger.
        m_readThrough = 0;
        co_return;
    }
    QCoro::Task<> following = notifications->refresh();
    co_await std::move(following);
}

void SupportChatController::accountChanged()
{
    // Must precede refresh(), which notes the new generation; calls of the previous account then
    // fail their check.
    ++m_generation;
    if (m_view.clearInput)
        m_view.clearInput();
    // The error text stays until the new account's first load ends.
    State fresh;
    fresh.errorText = m_state.errorText;
    // Replacing the whole state also clears the busy flags that the dropped calls will never
    // reset; otherwise refresh() below could return at its guard. The pending request identifier
    // goes with it.
    m_state = fresh;
    m_readThrough = 0;
    emit changed();
    GlobalErrorHandler::startGuarded(refresh());
}

QCoro::Task<QString> SupportChatController::enableNotifications()
{
    QCoro::Task<QString> enabling = m_context.notifications->enableNotifications();
    const QString sentence = co_await std::move(enabling);
    co_return sentence;
}

QCoro::Task<> SupportChatController::afterSignIn()
{
    QPointer self = this;
    QCoro::Task<> syncing = m_context.notifications->syncAccount();
    co_await std::move(syncing);
    if (!self)
        co_return;
    // If the sync announced an account change, accountChanged() may already be refreshing, and
    // this call then returns at once.
    QCoro::Task<> loading = refresh();
    co_await std::move(loading);
}

void SupportChatController::showForPicture(State state)
{
    // Keeps an answer still on its way from overwriting the picture.
    ++m_generation;
    m_state = std::move(state);
    emit changed();
}

QList<SupportMessage> SupportChatController::merge(
    const QList<SupportMessage> &current, const QList<SupportMessage> &incoming)
{
    // QMap orders by key and a later insert replaces an earlier one: current 1, 2 with incoming 2,
    // 3 gives 1, the incoming 2, 3.
    QMap<qint64, SupportMessage> byId;
    for (const SupportMessage &message : current)
        byId.insert(message.id, message);
    for (const SupportMessage &message : incoming)
        byId.insert(message.id, message);
    return byId.values();
}

QString SupportChatController::timeLabel(const QDateTime &createdAtUtc)
{
    // Converted before the date is taken, since the day may differ: 21:30 UTC on 3 March reads
    // "4.3 · 00:30" at UTC+3.
    const QDateTime local = createdAtUtc.toLocalTime();
    return QString::number(local.date().day()) + u'.' + QString::number(local.date().month()) + u" · "_s
        + local.toString(u"HH:mm"_s);
}
