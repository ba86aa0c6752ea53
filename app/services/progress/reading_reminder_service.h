#pragma once

#include "app/models/account/user_model.h"
#include "app/models/books/book_model.h"
#include "app/models/progress/book_continue_reading_entry.h"
#include "app/models/progress/reading_reminder_preferences.h"
#include "app/services/startup/lifecycle_maintenance.h"
#include "app/utils/async/broadcast_stream.h"
#include "app/utils/async/serial_chain.h"
#include "app/utils/async/subscription.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <variant>

class Clock;
class KvStore;
class PrefsStore;
class ReadingReminderNotifications;
struct SupportAccountChange;

// Reminds the signed-in reader, with desktop notifications, to go on with the unfinished book they read last: it
// keeps each user's reminder settings and reading sessions, plans up to 30 daily reminders at the learned or
// chosen minute and replaces them whenever a session, a setting, the continue-reading list, the user or the
// window's return changes the plan. Guests get none. Refreshes, session records and setting changes run one at a
// time on one serial chain; every bind starts a new generation, and queued or running work of an older one stops
// before it publishes, stores or schedules anything. UI thread only.
class ReadingReminderService : public QObject {
    Q_OBJECT
public:
    using ContinueReadingLoader = std::function<QCoro::Task<QList<BookContinueReadingEntry>>(QString ownerId)>;

    static inline const QString kKeyPrefix = QStringLiteral("reading.reminder.v1.");
    static inline const QString kScheduleKeyPrefix = QStringLiteral("reading.reminder.v1.schedule.");
    static constexpr qint64 kCountedSeconds = 60;
    static constexpr int kMaxHabits = 90;
    static constexpr qint64 kHabitDays = 28;

    struct Dependencies {
        Clock &clock;
        // Null: the process's store.
        std::shared_ptr<KvStore> store;
        ContinueReadingLoader continueReading;
        std::shared_ptr<ReadingReminderNotifications> notifications;
        // What start() follows; null: not followed.
        BroadcastStream<std::monostate> *continueReadingChanges = nullptr;
        BroadcastStream<SupportAccountChange> *accountChanges = nullptr;
        // The support service's bound user, read on each of its account changes.
        std::function<std::optional<UserModel>()> supportUser;
    };

    // A change of the settings; fields left empty keep the stored value.
    struct PreferenceChange {
        // Clears the chosen minute: the learned one is used.
        bool automatic = false;
        std::optional<bool> enabled {};
        std::optional<int> manualMinute {};
    };

    explicit ReadingReminderService(Dependencies dependencies, QObject *parent = nullptr);
    ~ReadingReminderService() override;

    // Once: refreshes on every continue-reading change and when the program comes back to the front, and unbinds
    // when the support service's account is another one. Later calls do nothing.
    void start();
    void didChangeAppLifecycleState(AppLifecycleState state);
    // None, or a user without an id, unbinds: every reminder is cancelled, the stored records stay.
    void bindUser(std::optional<UserModel> user);
    // Queues a refresh of the current binding; fails with what the refresh threw.
    QCoro::Task<> refresh();
    // Remembers a session of 60 s or more of the bound user and re-plans; anything else is ignored.
    QCoro::Task<> recordSession(qint64 seconds, BookModel book, QDateTime startedAt, UserModel user);
    // Stores the change and re-plans; nothing without a bound user. Throws UserError when the store refuses.
    QCoro::Task<> updatePreferences(PreferenceChange change);
    // Asks for permission and switches reminders on: true when they are on.
    QCoro::Task<bool> enable();

    // The minute of the day the reminders use: the chosen one, else the learned one.
    int minute() const;
    const ReadingReminderPreferences &preferences() const { return m_preferences; }
    bool notificationsAllowed() const { return m_allowed; }
    bool available() const { return m_available; }
    const std::optional<QString> &nextBookTitle() const { return m_nextBookTitle; }
    const std::optional<UserModel> &boundUser() const { return m_user; }

signals:
    // The published state changed.
    void changed();

private:
    QCoro::Task<> queue(std::function<QCoro::Task<>()> step);
    void queueRefresh();
    QCoro::Task<> runRefresh(quint64 generation);
    QCoro::Task<> runRecordSession(quint64 generation, BookModel book, QDateTime startedAt, QString userId);
    QCoro::Task<> runUpdatePreferences(quint64 generation, PreferenceChange change);
    QCoro::Task<PrefsStore> openStore();
    static ReadingReminderPreferences loadPreferences(const PrefsStore &prefs, const QString &userId);
    static QCoro::Task<> savePreferences(PrefsStore prefs, QString userId, ReadingReminderPreferences preferences);
    bool isCurrent(quint64 generation) const { return generation == m_generation; }

    Dependencies m_deps;
    std::optional<UserModel> m_user;
    quint64 m_generation = 0;
    bool m_started = false;
    std::optional<QString> m_lastSignature;
    ReadingReminderPreferences m_preferences;
    bool m_allowed = false;
    bool m_available = false;
    std::optional<QString> m_nextBookTitle;
    SerialChain m_chain;
    Subscription m_readingChanges;
    Subscription m_accountChanges;
};
