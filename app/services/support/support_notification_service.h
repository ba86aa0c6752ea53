#pragma once

#include "app/models/account/user_model.h"
#include "app/models/support/support_summary.h"
#include "app/services/startup/lifecycle_maintenance.h"
#include "app/utils/async/broadcast_stream.h"
#include "app/utils/async/clock_timer.h"
#include "app/utils/async/completion_gate.h"
#include "app/utils/async/subscription.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;
class KvStore;
class LocalNotifications;
class PushMessaging;
class SupportMessageService;
class UserService;

// A support account change (the event carries nothing).
struct SupportAccountChange { };

// The process's follower of the signed-in user's support state: it binds one user at a time (from the home page
// and the session changes), polls the unread summary every 20 s while the window is open, shows one desktop
// notification when a newer unread message arrives and the user has enabled them, and routes taps on support
// notifications and reading reminders to the screens. It owns the process's one local-notification client and
// its one-time initialisation, which the reading reminders share. Every step that waited checks the account
// generation before it touches state, so a late answer for an account no longer bound is dropped.
class SupportNotificationService : public QObject {
    Q_OBJECT
public:
    static constexpr int kNotificationId = 714062;
    static constexpr std::chrono::seconds kPollInterval {20};
    static inline const QString kEnabledKeyPrefix = QStringLiteral("support.notifications.");
    static inline const QString kNotifiedKeyPrefix = QStringLiteral("support.notified.");

    struct Dependencies {
        Clock &clock;
        // Null: the application's, borrowed.
        std::unique_ptr<UserService> user;
        std::unique_ptr<SupportMessageService> messages;
        std::shared_ptr<LocalNotifications> localNotifications;
        std::unique_ptr<PushMessaging> push;
        // Null: the process's key-value store.
        std::shared_ptr<KvStore> preferences;
    };

    explicit SupportNotificationService(Dependencies dependencies, QObject *parent = nullptr);
    ~SupportNotificationService() override;

    const std::optional<UserModel> &boundUser() const { return m_bound; }
    const SupportSummary &summary() const { return m_summary; }
    bool notificationsEnabled() const { return m_enabled; }
    bool pushReady() const { return m_pushReady; }
    LocalNotifications &localNotifications() const { return *m_local; }

    BroadcastStream<SupportAccountChange> &accountChanges() { return m_accountChanges; }
    // The owner of the thread to open (an administrator's), or none (the user's own chat, or the inbox).
    BroadcastStream<std::optional<QString>> &openRequests() { return m_openRequests; }
    // {"ownerId", "bookId"} of a tapped reading reminder.
    BroadcastStream<QMap<QString, QString>> &readingOpenRequests() { return m_readingOpenRequests; }

    // Once: follows the session's changes. Later calls do nothing.
    void start();
    // Follows the user (none unbinds); the same user with the same role changes nothing.
    void bindUser(std::optional<UserModel> user);
    // Binds the user the server (or, failing it, the store) has now.
    QCoro::Task<> syncAccount();
    // The home page's start: binds the stored user at once, then the server's.
    QCoro::Task<> followCurrentAccount();
    // One summary refresh; a refresh already running makes this return at once.
    QCoro::Task<> refresh();
    // Asks for permission and enables notifications for the bound user: the sentence to show. Never fails.
    QCoro::Task<QString> enableNotifications();
    // Starts the one-time initialisation when it has not started and completes once the local client is ready.
    QCoro::Task<> ensureLocalReady();
    QCoro::Task<bool> requestLocalPermissions();
    // Delivers a pending chat-open request when a user is bound and openRequests has a listener.
    void flushOpen();
    void consumePendingReadingOpen();
    // The poll runs while the window is open, focused or not: without push messaging it is the only source of a
    // notification. It stops while the window is hidden and when the program pauses or ends.
    void didChangeAppLifecycleState(AppLifecycleState state);

    bool isPolling() const { return m_poll.isActive(); }

signals:
    // The bound user, the summary or the enabled flag changed.
    void changed();

private:
    QCoro::Task<> handleSessionChange();
    QCoro::Task<> prepareAccount(quint64 generation);
    QCoro::Task<> initializeOnce();
    QCoro::Task<> ensureInitialized();
    QCoro::Task<> registerToken();
    QCoro::Task<> resetPushToken();
    QCoro::Task<std::shared_ptr<KvStore>> preferences();
    void startPoll();
    void handleLocalOpen(std::optional<QString> payload);
    void queueOpen(std::optional<QString> ownerId);
    bool pollAllowed() const;
    static std::optional<QString> tokenSubject(const QString &token);

    Clock &m_clock;
    std::unique_ptr<UserService> m_ownedUser;
    UserService *m_user;
    std::unique_ptr<SupportMessageService> m_messages;
    std::shared_ptr<LocalNotifications> m_local;
    std::unique_ptr<PushMessaging> m_push;
    std::shared_ptr<KvStore> m_preferences;

    std::optional<UserModel> m_bound;
    SupportSummary m_summary;
    bool m_enabled = false;
    bool m_pushReady = false;
    bool m_started = false;
    // The account generation whose summary request is out, if any.
    std::optional<quint64> m_refreshingGeneration;
    quint64 m_generation = 0;
    qint64 m_lastNotified = 0;
    bool m_openPending = false;
    std::optional<QString> m_pendingOwner;
    std::optional<QMap<QString, QString>> m_pendingReading;
    AppLifecycleState m_lifecycle = AppLifecycleState::Resumed;
    ClockTimer m_poll;
    Subscription m_sessionSubscription;
    // Shared so that a waiter keeps the gate it waits on even when a newer one replaces it.
    std::shared_ptr<CompletionGate> m_initialized;
    std::shared_ptr<CompletionGate> m_localReady = std::make_shared<CompletionGate>();
    std::shared_ptr<CompletionGate> m_pushReset;

    BroadcastStream<SupportAccountChange> m_accountChanges;
    BroadcastStream<std::optional<QString>> m_openRequests;
    BroadcastStream<QMap<QString, QString>> m_readingOpenRequests;
};
