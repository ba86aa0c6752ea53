#pragma once

#include "app/controllers/support/support_screen_context.h"
#include "app/models/support/support_message.h"
#include "app/services/startup/lifecycle_maintenance.h"
#include "app/utils/async/clock_timer.h"
#include "app/utils/async/subscription.h"

#include <QList>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// The state and rules of one support conversation shown as a chat: the user's own (no owner) or, for an
// administrator, one user's thread. It merges pages by identifier, pages back on request, sends with a request
// identifier that a retry of the same text keeps, marks the newest message read once the reader sees it, polls
// every 8 s while its page is on top and the application in front, and starts over when the account changes.
// A screen generation drops every answer that arrives after an account change or after the controller went.
class SupportChatController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;
    static constexpr std::chrono::seconds kPollInterval {8};
    // How near the newest end (logical pixels) the list must be for its newest message to count as seen.
    static constexpr double kReadDistance = 60;

    struct State {
        // Ascending identifiers, one message per identifier.
        QList<SupportMessage> messages;
        bool loading = true;
        bool refreshing = false;
        bool sending = false;
        bool loadingOlder = false;
        bool hasOlder = false;
        bool signInRequired = false;
        bool loadFailed = false;
        std::optional<QString> errorText;
        std::optional<QString> pendingRequestId;
        std::optional<QString> pendingText;
    };

    // What the controller asks of the screen that shows it.
    struct View {
        // The page is the navigator's top.
        std::function<bool()> isCurrent;
        // The list's distance from its newest end; none while it is not laid out.
        std::function<std::optional<double>()> distanceFromNewest;
        std::function<QString()> input;
        std::function<void()> clearInput;
        std::function<void()> jumpToNewest;
    };

    SupportChatController(SupportScreenContext context, std::optional<QString> ownerId, QObject *parent = nullptr);
    ~SupportChatController() override;

    void setView(View view) { m_view = std::move(view); }
    // Follows account changes, starts the poll and loads the newest page.
    void start();

    QCoro::Task<> refresh();
    // Sends the input, trimmed.
    QCoro::Task<> send();
    QCoro::Task<> older();
    void markVisibleRead();
    void lifecycleChanged(AppLifecycleState state);
    // The bell: the sentence to show.
    QCoro::Task<QString> enableNotifications();
    // After the sign-in page closed: binds the account the server has now, then loads.
    QCoro::Task<> afterSignIn();

    const State &state() const { return m_state; }
    const std::optional<QString> &ownerId() const { return m_ownerId; }
    bool isAdminView() const { return m_ownerId.has_value(); }
    // A message sits on the reader's side when it is the reader's own: an administrator's replies in the
    // administrator view, the user's messages in the user view.
    bool isMine(const SupportMessage &message) const { return message.isAdminReply == isAdminView(); }
    qint64 readThroughId() const { return m_readThrough; }
    quint64 generation() const { return m_generation; }
    bool isPolling() const { return m_poll.isActive(); }
    // Shows a state without loading anything (the gallery's pictures).
    void showForPicture(State state);

    // The current messages and the new ones by identifier (a new one replaces a current one), ascending.
    static QList<SupportMessage> merge(const QList<SupportMessage> &current, const QList<SupportMessage> &incoming);
    // "3.3 · 09:05": the local day and month without leading zeros, the time with two-digit hours and minutes.
    static QString timeLabel(const QDateTime &createdAtUtc);

signals:
    void changed();

private:
    SupportMessageService &messagesService();
    void startPoll();
    void accountChanged();
    void afterNextFrame();
    QCoro::Task<> markRead(qint64 throughId, quint64 generation);
    bool isCurrent() const { return !m_view.isCurrent || m_view.isCurrent(); }

    SupportScreenContext m_context;
    std::optional<QString> m_ownerId;
    // Shared with the calls in flight, so that closing the chat mid-call leaves them a live client to fail on.
    std::shared_ptr<SupportMessageService> m_messages;
    View m_view;
    State m_state;
    quint64 m_generation = 0;
    qint64 m_readThrough = 0;
    AppLifecycleState m_lifecycle = AppLifecycleState::Resumed;
    ClockTimer m_poll;
    ClockTimer m_nextFrame;
    Subscription m_accountSubscription;
};
