/*
 * Turns recorded reading sessions into a usual time of day, and that time into dated reminders.
 * planReadingReminders takes the minute from learnedReadingMinute unless one was chosen by hand,
 * then walks the coming days and leaves out unusable times. The learning drops old and future
 * sessions, tries the minute of each remaining one as the centre of a cluster and averages the
 * best cluster. Minutes lie on a 24-hour circle, so sessions on both sides of midnight can belong
 * together.
 */
#include "app/services/progress/reading_reminder_planning.h"

#include <QSet>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kMinutesPerDay = 1440;
constexpr int kClusterReach = 45;
constexpr qint64 kRecentDays = 27;
constexpr qint64 kMsPerDay = 86400000;

qint64 habitAgeDays(const ReadingHabit &habit, qint64 nowMs)
{
    return (nowMs - habit.at.toMSecsSinceEpoch()) / kMsPerDay; // truncates towards zero
}

// The shorter way round the clock, for minutes from 0 to 1439: 1430 and 10 give min(1420, 20) =
// 20.
int circularDistance(int a, int b)
{
    const int d = std::abs(a - b);
    return std::min(d, kMinutesPerDay - d);
}

qsizetype distinctDays(const QList<ReadingHabit> &habits)
{
    QSet<QString> days;
    for (const ReadingHabit &habit : habits)
        days.insert(habit.day);
    return days.size();
}

// At most one habit per day, each within reach of the anchor; of two on one day the strictly closer one stays.
QList<ReadingHabit> clusterAround(const QList<ReadingHabit> &habits, int anchor)
{
    QList<ReadingHabit> cluster;
    for (const ReadingHabit &habit : habits) {
        const int distance = circularDistance(habit.minute, anchor);
        if (distance > kClusterReach)
            continue;
        auto sameDay = std::find_if(
            cluster.begin(), cluster.end(), [&habit](const ReadingHabit &kept) { return kept.day == habit.day; });
        if (sameDay == cluster.end())
            cluster.append(habit);
        else if (distance < circularDistance(sameDay->minute, anchor))
            *sameDay = habit;
    }
    return cluster;
}

} // namespace

QString readingLocalDay(const QDateTime &local)
{
    const QDate date = local.date();
    return QString::asprintf("%d-%02d-%02d", date.year(), date.month(), date.day());
}

int learnedReadingMinute(const QList<ReadingHabit> &habits, const QDateTime &now)
{
    const qint64 nowMs = now.toMSecsSinceEpoch();
    QList<ReadingHabit> recent;
    for (const ReadingHabit &habit : habits) {
        if (habit.at.toMSecsSinceEpoch() <= nowMs && habitAgeDays(habit, nowMs) <= kRecentDays)
            recent.append(habit);
    }
    if (distinctDays(recent) <= 2)
        return kDefaultReadingMinute;

    // A session less than a day old weighs 1, one 27 days old about 0.33, so an old habit fades
    // gradually.
    auto weight = [nowMs](const ReadingHabit &habit) { return std::pow(0.96, double(habitAgeDays(habit, nowMs))); };
    double bestScore = -1.0;
    int bestAnchor = kDefaultReadingMinute;
    QList<ReadingHabit> bestCluster;
    // From the last: on equal scores the newer anchor stays.
    for (auto anchor = recent.crbegin(); anchor != recent.crend(); ++anchor) {
        QList<ReadingHabit> cluster = clusterAround(recent, anchor->minute);
        double score = 0.0;
        for (const ReadingHabit &habit : cluster)
            score += weight(habit);
        if (score > bestScore) {
            bestScore = score;
            bestAnchor = anchor->minute;
            bestCluster = std::move(cluster);
        }
    }
    // Sessions at 08:00, 13:00 and 20:00 on three days pass the first check but form clusters of
    // one day each. Passing here also keeps the sum of weights below above zero.
    if (distinctDays(bestCluster) <= 2)
        return kDefaultReadingMinute;

    double weightedOffsets = 0.0;
    double weights = 0.0;
    for (const ReadingHabit &habit : bestCluster) {
        // Signed offset the shorter way round: from anchor 1430 to minute 10 it is -1420,
        // corrected to 20.
        int offset = habit.minute - bestAnchor;
        if (offset > kMinutesPerDay / 2)
            offset -= kMinutesPerDay;
        else if (offset < -kMinutesPerDay / 2)
            offset += kMinutesPerDay;
        weightedOffsets += offset * weight(habit);
        weights += weight(habit);
    }
    const double mean = weightedOffsets / weights;
    // The sum can leave the day at either end: 1430 + 17 rounds to 1440 and wraps to 0, while 5 -
    // 20 gives -15, which the added day turns into 1425.
    const qint64 quarter = qint64(std::round((bestAnchor + mean) / 15.0)); // halves away from zero
    return int(((quarter * 15) % kMinutesPerDay + kMinutesPerDay) % kMinutesPerDay);
}

QList<ReadingReminderPlan> planReadingReminders(const QString &bookId, const QString &bookTitle, const QDateTime &now,
    const QString &ownerId, const ReadingReminderPreferences &preferences)
{
    QList<ReadingReminderPlan> plans;
    if (!preferences.enabled || ownerId.isEmpty() || bookId.isEmpty())
        return plans;
    const int minute
        = preferences.manualMinute ? *preferences.manualMinute : learnedReadingMinute(preferences.habits, now);
    const QString today = readingLocalDay(now);
    const bool todayDone = preferences.lastReadDay == today || preferences.lastRemindedDay == today;
    const QTime time(minute / 60, minute % 60);
    const qint64 nowMs = now.toMSecsSinceEpoch();
    for (int offset = 0; offset < kReadingReminderDays; ++offset) {
        // Calendar fields in now's own zone: the wall-clock time holds across daylight-saving changes.
        QDateTime candidate = now;
        candidate.setDate(now.date().addDays(offset));
        candidate.setTime(time);
        // A time exactly one minute ahead is skipped too.
        if (candidate.toMSecsSinceEpoch() - nowMs <= 60000)
            continue;
        if (offset == 0 && todayDone)
            continue;
        // The id follows the day offset, not the position in the list: when today is skipped, the
        // first plan has id 715001.
        plans.append({kReadingReminderFirstId + offset, candidate.toUTC(), ownerId, bookId, bookTitle});
    }
    return plans;
}
