/*
 * Keeps one JSON record per owner with the seconds of each reading session of the current day.
 * recordSessionProgress filters and clamps a report, builds its session key and queues
 * storeSession on the serial chain, so that the read, change and write of one report end before
 * the next begins. storeSession derives the owner from the token, ignores sessions of another day,
 * keeps the longer time, writes, announces the change and then removes outdated records.
 */
#include "app/services/progress/daily_reading_goal_service.h"

#include "app/platform/system/system_clock.h"
#include "app/services/progress/progress_prefs.h"
#include "app/storage/token_store.h"
#include "app/utils/async/clock.h"
#include "app/utils/json/json.h"
#include "app/utils/text/fnv.h"

#include <QDebug>
#include <QSet>
#include <algorithm>

namespace {

// The stored record as an object, or none when it is absent, blank or not a JSON object.
std::optional<ordered_json> readDailyRecord(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    std::optional<ordered_json> record = json::parse(text->toStdString());
    if (!record || !record->is_object())
        return std::nullopt;
    return record;
}

bool isRecordOfDay(const ordered_json &record, const QString &day)
{
    const auto date = record.find("date");
    // A record without a date belongs to no day, so its sessions are ignored and
    // removeStaleRecords may delete it.
    return date != record.end() && json::toString(*date) == day;
}

// The sessions of the stored record when it is of `today`; entries with a blank key or a value that is not a
// whole number of 0 or more are dropped.
ordered_json todaysSessions(const std::optional<QString> &text, const QString &today)
{
    ordered_json sessions = ordered_json::object();
    const std::optional<ordered_json> record = readDailyRecord(text);
    if (!record || !isRecordOfDay(*record, today))
        return sessions;
    const auto stored = record->find("sessions");
    if (stored == record->end() || !stored->is_object())
        return sessions;
    for (const auto &[key, value] : stored->items()) {
        const QString sessionKey = QString::fromStdString(key).trimmed();
        // The value is read through its text form, so a number stored as text counts too, while
        // text that is no whole number leaves ok false and is dropped.
        const std::optional<QString> text = json::toString(value);
        bool ok = false;
        const qint64 seconds = text ? text->toLongLong(&ok) : 0;
        if (sessionKey.isEmpty() || !ok || seconds < 0)
            continue;
        sessions[sessionKey.toStdString()] = std::min(seconds, DailyReadingGoalService::kMaxSessionSeconds);
    }
    return sessions;
}

} // namespace

DailyReadingGoalService::DailyReadingGoalService(std::shared_ptr<KvStore> store, const Clock &clock, TokenSource tokens)
    : m_store(std::move(store))
    , m_clock(clock)
    , m_tokens(std::move(tokens))
{
}

QString DailyReadingGoalService::ownerKey(const std::optional<QString> &token)
{
    const QString trimmed = token ? token->trimmed() : QString();
    if (trimmed.isEmpty())
        return QStringLiteral("guest");
    // Only the hash becomes part of the storage key, so the token itself is not written there.
    return fnv::hex8(fnv::hash32(trimmed));
}

QString DailyReadingGoalService::dayKey(const QDate &date)
{
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

QCoro::Task<> DailyReadingGoalService::recordSessionProgress(
    QString contentId, QString contentType, qint64 seconds, QDateTime startedAt)
{
    const QString type = contentType.trimmed().toLower();
    const QString id = contentId.trimmed();
    // Clamping comes before the minimum test: 30000 seconds become 21600 and are recorded, while
    // -10 becomes 0 and is dropped like 4.
    const qint64 clamped = std::clamp<qint64>(seconds, 0, kMaxSessionSeconds);
    if (type.isEmpty() || id.isEmpty() || clamped < kMinSessionSeconds)
        co_return;
    // The start time tells two sittings with the same book apart, while repeated reports of one
    // sitting share a key. Converting to UTC keeps that key the same if the time zone changes in
    // between.
    const QString sessionKey = type + u':' + id + u':' + json::formatIsoUtc(startedAt.toUTC());
    // Named: g++ 12 may destroy the captures of a lambda made inside a co_await expression twice.
    QCoro::Task<> step = m_chain.run<void>([this, sessionKey, clamped] { return storeSession(sessionKey, clamped); });
    co_await std::move(step);
}

QCoro::Task<> DailyReadingGoalService::storeSession(QString sessionKey, qint64 seconds)
{
    // The token is read when the queued step runs, not when the report was made, so the record
    // belongs to the owner of that moment.
    const std::optional<QString> token = co_await m_tokens();
    const QString key = kKeyPrefix + ownerKey(token);
    PrefsStore prefs = co_await progressPrefs::open(m_store);
    // The day is that of the write, so a session begun before midnight and reported after it goes
    // into the new day's record.
    const QString today = dayKey(m_clock.nowLocal().date());
    ordered_json sessions = todaysSessions(prefs.getString(key), today);
    const std::string session = sessionKey.toStdString();
    const qint64 stored = sessions.contains(session) ? sessions[session].get<qint64>() : 0;
    // With 300 seconds stored, a late report of 120 ends here without a write, an event or a
    // clean-up; 420 replaces the 300. A session not stored yet counts as 0 and passes, since a
    // report has at least 5 seconds.
    if (stored >= seconds)
        co_return;
    sessions[session] = seconds;
    ordered_json record = ordered_json::object();
    record["date"] = today;
    record["sessions"] = std::move(sessions);
    progressPrefs::requireWritten(co_await prefs.setString(key, json::compactText(record)), key);
    m_changes.add({});
    co_await removeStaleRecords(prefs, key, today);
}

QCoro::Task<> DailyReadingGoalService::removeStaleRecords(PrefsStore prefs, QString keptKey, QString today)
{
    // The loop walks its own copy of the key set, so removing records does not disturb it. Another
    // owner's record of today stays, while a record that cannot be read goes along with those of
    // earlier days.
    const QSet<QString> keys = prefs.store().getKeys();
    for (const QString &key : keys) {
        if (!key.startsWith(kKeyPrefix) || key == keptKey)
            continue;
        const std::optional<ordered_json> record = readDailyRecord(prefs.getString(key));
        if (record && isRecordOfDay(*record, today))
            continue;
        // The session just recorded is stored already: a removal that fails is left for the next write.
        try {
            const bool removed = co_await prefs.remove(key);
            if (!removed)
                qDebug() << "[DailyReadingGoal] an earlier record could not be removed";
        } catch (const std::exception &error) {
            qDebug().noquote() << "[DailyReadingGoal] an earlier record could not be removed:" << error.what();
        }
    }
}
