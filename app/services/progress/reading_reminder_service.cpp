/*
 * Keeps the device's scheduled reminders in step with what the bound user reads and chooses.
 * Events and public calls become steps on m_chain, each carrying the generation that was current
 * when it was requested. A session or settings step loads the stored record, changes it, saves it
 * and then goes straight on to runRefresh, which loads it again, publishes the members the getters
 * return and hands a new plan to the device if the plan differs. Since a bind or the destruction
 * of the service can happen at a suspension, steps check the generation, and a QPointer to the
 * service, after awaiting.
 */
#include "app/services/progress/reading_reminder_service.h"

#include "app/platform/system/system_clock.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/progress/book_continue_reading_service.h"
#include "app/services/progress/device_reading_reminder_notifications.h"
#include "app/services/progress/progress_prefs.h"
#include "app/services/progress/reading_reminder_notifications.h"
#include "app/services/progress/reading_reminder_planning.h"
#include "app/services/progress/reading_reminder_texts.h"
#include "app/services/support/support_notification_service.h"
#include "app/utils/async/clock.h"
#include "app/utils/errors/user_error.h"
#include "app/utils/json/json.h"

#include <QDebug>
#include <QGuiApplication>
#include <QPointer>
#include <algorithm>

namespace {

// A user with a missing or empty id counts as no user, so two such users compare as equal.
std::optional<QString> reminderUserId(const std::optional<UserModel> &user)
{
    if (!user || !user->id || user->id->isEmpty())
        return std::nullopt;
    return user->id;
}

// Covers owner, book and time of each plan, but not the title. No plans give an empty list's text,
// which still differs from an unset m_lastSignature, so the first refresh after a bind calls
// replace() even with nothing to schedule.
QString planSignature(const QList<ReadingReminderPlan> &plans)
{
    ordered_json list = ordered_json::array();
    for (const ReadingReminderPlan &plan : plans)
        list.push_back(plan.ownerId + u':' + plan.bookId + u':' + json::formatIsoUtc(plan.at));
    return json::compactText(list);
}

// Whether a reminder handed to the device earlier is due today and already past.
bool remindedToday(const QStringList &schedule, const QDateTime &now, const QString &today)
{
    // The stored times are UTC, so each is turned into local time before its day is compared.
    // Entries that cannot be parsed are passed over.
    return std::any_of(schedule.cbegin(), schedule.cend(), [&now, &today](const QString &entry) {
        const std::optional<QDateTime> at = json::parseIsoTime(entry);
        return at && *at <= now && readingLocalDay(at->toLocalTime()) == today;
    });
}

} // namespace

ReadingReminderService::ReadingReminderService(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
{
}

ReadingReminderService::~ReadingReminderService() = default;

void ReadingReminderService::start()
{
    if (m_started)
        return;
    m_started = true;
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                didChangeAppLifecycleState(AppLifecycleState::Resumed);
        });
    }
    if (m_deps.continueReadingChanges)
        m_readingChanges = m_deps.continueReadingChanges->listen([this](const std::monostate &) { queueRefresh(); });
    if (m_deps.accountChanges) {
        m_accountChanges = m_deps.accountChanges->listen([this](const SupportAccountChange &) {
            const std::optional<UserModel> supportUser = m_deps.supportUser ? m_deps.supportUser() : std::nullopt;
            // Only the ids are compared, so an account change that keeps the id leaves the binding
            // alone. A different account is not bound here, the old one is just released.
            if (reminderUserId(supportUser) != reminderUserId(m_user))
                bindUser(std::nullopt);
        });
    }
}

void ReadingReminderService::didChangeAppLifecycleState(AppLifecycleState state)
{
    if (state == AppLifecycleState::Resumed)
        queueRefresh();
}

void ReadingReminderService::bindUser(std::optional<UserModel> user)
{
    if (!reminderUserId(user))
        user.reset();
    // Must be read before m_user is replaced, as it decides below whether the published state
    // belongs to someone else.
    const std::optional<QString> previousId = reminderUserId(m_user);
    m_user = std::move(user);
    // Steps requested before this point now fail isCurrent(). Clearing the signature as well makes
    // the next refresh replace the reminders even if the plan comes out the same.
    ++m_generation;
    m_lastSignature.reset();
    if (reminderUserId(m_user) != previousId) {
        m_preferences = {};
        m_nextBookTitle.reset();
        m_allowed = false;
    }
    m_available = m_user.has_value();
    emit changed();
    queueRefresh();
}

QCoro::Task<> ReadingReminderService::queue(std::function<QCoro::Task<>()> step)
{
    QCoro::Task<> running = m_chain.run<void>(std::move(step));
    co_await std::move(running);
}

void ReadingReminderService::queueRefresh()
{
    // Nobody awaits this refresh: its failure ends it, and the next refresh tries again.
    auto quietly = [](QCoro::Task<> refreshing) -> QCoro::Task<> {
        try {
            co_await std::move(refreshing);
        } catch (const std::exception &error) {
            qDebug().noquote() << "Reading reminders: refresh failed:" << error.what();
        }
    };
    GlobalErrorHandler::startGuarded(quietly(refresh()));
}

QCoro::Task<> ReadingReminderService::refresh()
{
    // Taken when the refresh is requested, not when its turn comes, so a bind in between turns the
    // step into a no-op.
    const quint64 generation = m_generation;
    QCoro::Task<> step = queue([this, generation] { return runRefresh(generation); });
    co_await std::move(step);
}

QCoro::Task<PrefsStore> ReadingReminderService::openStore()
{
    QCoro::Task<PrefsStore> opening = progressPrefs::open(m_deps.store);
    PrefsStore prefs = co_await std::move(opening);
    co_return prefs;
}

// A missing record, text that is not a JSON object and a record fromJson rejects all give the
// default settings, so a damaged record does not stop a refresh.
ReadingReminderPreferences ReadingReminderService::loadPreferences(const PrefsStore &prefs, const QString &userId)
{
    const std::optional<QString> text = prefs.getString(kKeyPrefix + userId);
    if (!text)
        return {};
    const std::optional<ordered_json> record = json::parse(text->toStdString());
    if (!record || !record->is_object())
        return {};
    try {
        return ReadingReminderPreferences::fromJson(*record);
    } catch (const std::exception &) {
        return {}; // overwritten at the next save
    }
}

QCoro::Task<> ReadingReminderService::savePreferences(
    PrefsStore prefs, QString userId, ReadingReminderPreferences preferences)
{
    QCoro::Task<bool> writing = prefs.setString(kKeyPrefix + userId, json::compactText(preferences.toJson()));
    if (!co_await std::move(writing))
        throw UserError(ReadingReminderTexts::saveFailed);
}

QCoro::Task<> ReadingReminderService::runRefresh(quint64 generation)
{
    if (!isCurrent(generation))
        co_return;
    // The service may be destroyed while this coroutine is suspended, so stillCurrent tests the
    // pointer before it reads a member. replace() gets the same check, to stop scheduling once a
    // newer bind has taken over.
    const QPointer<ReadingReminderService> self = this;
    auto stillCurrent = [self, generation] { return self && self->isCurrent(generation); };
    if (!m_user) {
        QCoro::Task<> cancelling = m_deps.notifications->replace({}, stillCurrent);
        co_await std::move(cancelling);
        if (!stillCurrent())
            co_return;
        m_available = false;
        m_nextBookTitle.reset();
        emit changed();
        co_return;
    }
    // A copy, because bindUser() can replace m_user during the awaits below.
    const QString userId = *m_user->id;
    QCoro::Task<PrefsStore> opening = openStore();
    PrefsStore prefs = co_await std::move(opening);
    if (!stillCurrent())
        co_return;
    ReadingReminderPreferences preferences = loadPreferences(prefs, userId);

    const QDateTime now = m_deps.clock.nowLocal();
    const QString today = readingLocalDay(now);
    const QStringList schedule = prefs.getStringList(kScheduleKeyPrefix + userId).value_or(QStringList());
    // The stored schedule is about to be overwritten with future times, so a reminder that has
    // already come due is noted in the settings first. If one was due at 20:00 and the user moves
    // the time to 21:00 at 20:30, today is then skipped instead of bringing a second reminder.
    if (preferences.lastRemindedDay != today && remindedToday(schedule, now, today)) {
        preferences.lastRemindedDay = today;
        QCoro::Task<> saving = savePreferences(prefs, userId, preferences);
        co_await std::move(saving);
    }

    QCoro::Task<QList<BookContinueReadingEntry>> loading = m_deps.continueReading(userId);
    QList<BookContinueReadingEntry> entries = co_await std::move(loading);
    if (!stillCurrent())
        co_return;
    QCoro::Task<bool> asking = m_deps.notifications->allowed();
    const bool allowed = co_await std::move(asking);
    if (!stillCurrent())
        co_return;
    // Nothing is awaited from here to changed(), so listeners see settings, permission and title
    // from the same refresh.
    m_preferences = preferences;
    m_allowed = allowed;
    m_available = true;

    entries.removeIf([](const BookContinueReadingEntry &entry) {
        return entry.progress >= 1.0 || !entry.book.isActive || entry.book.deleted;
    });
    // Newest first; entries read at the same time keep the loader's order.
    std::stable_sort(
        entries.begin(), entries.end(), [](const BookContinueReadingEntry &a, const BookContinueReadingEntry &b) {
            return a.lastReadAt > b.lastReadAt;
        });
    m_nextBookTitle = entries.isEmpty() ? std::nullopt : std::optional<QString>(entries.first().book.title);
    emit changed();

    QList<ReadingReminderPlan> plans;
    // Without permission or an unfinished book the plan stays empty, and the replace() below then
    // cancels what was scheduled before.
    if (allowed && !entries.isEmpty()) {
        const BookModel &book = entries.first().book;
        // The clock is read again because the awaits since the first reading may have taken a
        // while, and times too close to now must be left out.
        plans = planReadingReminders(book.id, book.title, m_deps.clock.nowLocal(), userId, preferences);
    }
    const QString signature = planSignature(plans);
    if (signature != m_lastSignature) {
        QCoro::Task<> replacing = m_deps.notifications->replace(plans, stillCurrent);
        co_await std::move(replacing);
        if (!stillCurrent())
            co_return;
        QStringList times;
        for (const ReadingReminderPlan &plan : plans)
            times.append(json::formatIsoUtc(plan.at));
        const QString scheduleKey = kScheduleKeyPrefix + userId;
        QCoro::Task<bool> storing = prefs.setStringList(scheduleKey, times);
        progressPrefs::requireWritten(co_await std::move(storing), scheduleKey);
        if (!stillCurrent())
            co_return;
        // Set last: if scheduling or storing throws, the old signature stays and the next refresh
        // tries the replacement again.
        m_lastSignature = signature;
    }
    emit changed();
}

QCoro::Task<> ReadingReminderService::recordSession(qint64 seconds, BookModel book, QDateTime startedAt, UserModel user)
{
    const std::optional<QString> userId = reminderUserId(user);
    if (!userId || seconds < kCountedSeconds || reminderUserId(m_user) != userId)
        co_return;
    const quint64 generation = m_generation;
    // The lambda is not a coroutine itself. It passes its captures by value into runRecordSession,
    // whose frame keeps its own copies across suspensions.
    QCoro::Task<> step = queue([this, generation, book = std::move(book), startedAt, id = *userId] {
        return runRecordSession(generation, book, startedAt, id);
    });
    co_await std::move(step);
}

QCoro::Task<> ReadingReminderService::runRecordSession(
    quint64 generation, BookModel book, QDateTime startedAt, QString userId)
{
    // Checked again because another user may have been bound while the step waited its turn.
    if (!isCurrent(generation) || reminderUserId(m_user) != userId)
        co_return;
    const QPointer<ReadingReminderService> self = this;
    QCoro::Task<PrefsStore> opening = openStore();
    PrefsStore prefs = co_await std::move(opening);
    if (!self || !isCurrent(generation))
        co_return;
    ReadingReminderPreferences preferences = loadPreferences(prefs, userId);
    const QDateTime now = m_deps.clock.nowLocal();
    const QString today = readingLocalDay(now);
    const QDateTime startUtc = startedAt.toUTC();
    // Book and start time identify a session, so reporting the same one twice does not add a
    // second habit.
    const QString sessionId = book.id + u':' + json::formatIsoUtc(startUtc);

    const qint64 nowMs = now.toMSecsSinceEpoch();
    // Keeps whole-day ages 0 to 27, the same range learnedReadingMinute looks at.
    preferences.habits.removeIf(
        [nowMs](const ReadingHabit &habit) { return (nowMs - habit.at.toMSecsSinceEpoch()) / 86400000 >= kHabitDays; });
    const bool known = std::any_of(preferences.habits.cbegin(), preferences.habits.cend(),
        [&sessionId](const ReadingHabit &habit) { return habit.id == sessionId; });
    // A known session still goes on when the day has changed: one first recorded before midnight
    // and reported again after it adds no habit but moves lastReadDay to the new day.
    if (known && preferences.lastReadDay == today)
        co_return;
    if (!known) {
        const QDateTime startLocal = startUtc.toLocalTime();
        const QTime time = startLocal.time();
        // Minute and day come from the local start: a session begun at 23:50 counts as minute 1430
        // of that day, even when it is recorded after midnight.
        preferences.habits.append({sessionId, startUtc, time.hour() * 60 + time.minute(), readingLocalDay(startLocal)});
    }
    // New habits are appended, so the surplus is taken from the front, where the earliest recorded
    // ones are: with 91 habits, one goes.
    if (preferences.habits.size() > kMaxHabits)
        preferences.habits.remove(0, preferences.habits.size() - kMaxHabits);
    preferences.lastReadDay = today;
    QCoro::Task<> saving = savePreferences(prefs, userId, preferences);
    co_await std::move(saving);
    if (!self)
        co_return;
    // Called directly, since this already runs as a step of the chain: awaiting refresh() here
    // would wait for a step queued behind this one. The save must come first, because runRefresh
    // reads the settings from the store.
    QCoro::Task<> refreshing = runRefresh(generation);
    co_await std::move(refreshing);
}

QCoro::Task<> ReadingReminderService::updatePreferences(PreferenceChange change)
{
    if (!m_user)
        co_return;
    const quint64 generation = m_generation;
    QCoro::Task<> step = queue([this, generation, change] { return runUpdatePreferences(generation, change); });
    co_await std::move(step);
}

QCoro::Task<> ReadingReminderService::runUpdatePreferences(quint64 generation, PreferenceChange change)
{
    if (!isCurrent(generation) || !m_user)
        co_return;
    const QPointer<ReadingReminderService> self = this;
    const QString userId = *m_user->id;
    QCoro::Task<PrefsStore> opening = openStore();
    PrefsStore prefs = co_await std::move(opening);
    if (!self || !isCurrent(generation))
        co_return;
    // The change is applied to the stored record, not to m_preferences, which holds only what the
    // last completed refresh published.
    ReadingReminderPreferences preferences = loadPreferences(prefs, userId);
    if (change.enabled)
        preferences.enabled = *change.enabled;
    // A request for the automatic time wins over a minute given in the same change. A given minute
    // is limited to the day, so 1500 becomes 1439.
    if (change.automatic)
        preferences.manualMinute.reset();
    else if (change.manualMinute)
        preferences.manualMinute = std::clamp(*change.manualMinute, 0, 1439);
    QCoro::Task<> saving = savePreferences(prefs, userId, preferences);
    co_await std::move(saving);
    if (!self)
        co_return;
    QCoro::Task<> refreshing = runRefresh(generation);
    co_await std::move(refreshing);
}

QCoro::Task<bool> ReadingReminderService::enable()
{
    if (!m_available)
        co_return false;
    const QPointer<ReadingReminderService> self = this;
    const quint64 generation = m_generation;
    // Asked outside the chain, so an unanswered permission request does not hold up refreshes or
    // session records. The user may change meanwhile, hence the generation check afterwards.
    QCoro::Task<bool> asking = m_deps.notifications->requestPermission();
    const bool granted = co_await std::move(asking);
    if (!self || !isCurrent(generation))
        co_return false;
    if (granted) {
        // Only enabled is set, so a minute chosen earlier is kept. If the save fails, the
        // exception reaches the caller instead of a result.
        QCoro::Task<> updating = updatePreferences({.enabled = true});
        co_await std::move(updating);
        co_return true;
    }
    // A refusal changes just the published permission; the stored settings stay as they were.
    m_allowed = false;
    emit changed();
    co_return false;
}

int ReadingReminderService::minute() const
{
    if (m_preferences.manualMinute)
        return *m_preferences.manualMinute;
    // Worked out anew at each call, as the result shifts when sessions age.
    return learnedReadingMinute(m_preferences.habits, m_deps.clock.nowLocal());
}
