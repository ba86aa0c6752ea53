/*
 * Pins down the pure planning side of reading reminders: local times of past reading become
 * habits, the habits give a usual minute of the day, and that minute gives a run of daily
 * reminders ahead of a given moment. The current time is passed in, so no clock or device is
 * involved. The last test covers the JSON form of the preferences that feed the planner, including
 * which odd values are repaired and which are refused.
 */
#include "app/services/progress/reading_reminder_planning.h"
#include "app/utils/errors/format_error.h"
#include "tests/support/qstring_printer.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QTimeZone kUtc = QTimeZone::utc();
const QDateTime kNow(QDate(2025, 3, 10), QTime(12, 0), kUtc);

// A habit at the local time (hh:mm) of the day `age` days before kNow.
ReadingHabit habitAt(int hour, int minute, int age)
{
    const QDateTime at(kNow.date().addDays(-age), QTime(hour, minute), kUtc);
    // The minute counts from local midnight, so 07:10 becomes 430, and the day key is derived from
    // the same moment so the two cannot disagree.
    return {u"b1:"_s + at.toString(Qt::ISODate), at, hour * 60 + minute, readingLocalDay(at)};
}

TEST(ReadingReminderPlanning, DayKeyIsTheLocalDateWithAnUnpaddedYear)
{
    EXPECT_EQ(readingLocalDay(QDateTime(QDate(2025, 3, 7), QTime(23, 59), kUtc)), u"2025-03-07");
    // The year 987 stays three digits long, where an ISO date would pad it to 0987; month and day
    // keep two digits.
    EXPECT_EQ(readingLocalDay(QDateTime(QDate(987, 11, 30), QTime(0, 0), kUtc)), u"987-11-30");
}

TEST(ReadingReminderPlanning, LearnsTheWeightedUsualMinute)
{
    // A minute of 1200, or 20:00, is the default when the habits teach nothing. In twoDaysOnly
    // four habits still fall on just two dates, so it is days that count, not entries. Around
    // midnight the times are treated as a circle: 23:50, 00:10 and 00:20 are minutes 1430, 10 and
    // 20, whose plain mean would be about 487, in the morning, while the expected answer is 0.
    const struct {
        const char *name;
        QList<ReadingHabit> habits;
        int minute;
    } rows[] = {
        {"morningCluster", {habitAt(7, 10, 2), habitAt(7, 20, 1), habitAt(7, 30, 0)}, 435},
        {"meanCrossesMidnight", {habitAt(23, 50, 2), habitAt(0, 10, 1), habitAt(0, 20, 0)}, 0},
        {"twoDaysOnly", {habitAt(7, 0, 1), habitAt(7, 5, 1), habitAt(7, 10, 0), habitAt(7, 20, 0)}, 1200},
        {"nothing", {}, 1200},
        // The 08:00 habit is 50 minutes from the rest: the cluster keeps two days and teaches nothing.
        {"farHabitStaysOut", {habitAt(7, 10, 2), habitAt(8, 0, 1), habitAt(7, 10, 0)}, 1200},
        // 28 days old: forgotten.
        {"oldHabitIgnored", {habitAt(7, 10, 28), habitAt(7, 10, 1), habitAt(7, 10, 0)}, 1200},
        // Of two habits on one day the closer one counts: 07:00 and 07:00 and the 07:00 of day 1, not 07:40.
        {"closerOfOneDay", {habitAt(7, 0, 2), habitAt(7, 40, 1), habitAt(7, 0, 1), habitAt(7, 0, 0)}, 420},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(learnedReadingMinute(row.habits, kNow), row.minute);
    }
}

TEST(ReadingReminderPlanning, PlansOneReminderADayAndSkipsTodayWhenDone)
{
    ReadingReminderPreferences manual;
    manual.manualMinute = 1439;
    const QDateTime lateNight(QDate(2025, 3, 10), QTime(23, 58, 30), kUtc);
    const QList<ReadingReminderPlan> plans = planReadingReminders(u"b1"_s, u"Абай жолы"_s, lateNight, u"u1"_s, manual);
    ASSERT_EQ(plans.size(), 29); // 23:59 today is only 30 s ahead
    // Ids follow the day's distance from today, with 715000 for today. Leaving today out therefore
    // starts the list at 715001 and does not shift the later numbers.
    EXPECT_EQ(plans.first().notificationId, 715001);
    EXPECT_EQ(plans.last().notificationId, 715029);
    EXPECT_EQ(plans.first().at, QDateTime(QDate(2025, 3, 11), QTime(23, 59), kUtc));
    EXPECT_EQ(plans.first().title, u"Абай жолы");
    EXPECT_EQ(plans.first().ownerId, u"u1");

    ReadingReminderPreferences readToday;
    // The day is skipped because its key equals the one made from kNow; with no manual minute and
    // no habits the reminder would be due at 20:00, eight hours ahead.
    readToday.lastReadDay = readingLocalDay(kNow);
    const QList<ReadingReminderPlan> afterReading = planReadingReminders(u"b1"_s, u"t"_s, kNow, u"u1"_s, readToday);
    ASSERT_EQ(afterReading.size(), 29);
    EXPECT_EQ(afterReading.first().notificationId, 715001); // 20:00 today is still ahead, but skipped
    ReadingReminderPreferences learned;
    EXPECT_EQ(planReadingReminders(u"b1"_s, u"t"_s, kNow, u"u1"_s, learned).first().notificationId, 715000);

    ReadingReminderPreferences disabled;
    disabled.enabled = false;
    // Each of three conditions alone empties the plan: reminders switched off, no book id, or no
    // owner id.
    EXPECT_TRUE(planReadingReminders(u"b1"_s, u"t"_s, kNow, u"u1"_s, disabled).isEmpty());
    EXPECT_TRUE(planReadingReminders({}, u"t"_s, kNow, u"u1"_s, learned).isEmpty());
    EXPECT_TRUE(planReadingReminders(u"b1"_s, u"t"_s, kNow, {}, learned).isEmpty());
}

TEST(ReadingReminderPlanning, KeepsTheWallClockTimeAcrossADaylightSavingChange)
{
    const QTimeZone berlin("Europe/Berlin");
    // The zone comes from the time zone data at hand; without it the times below would mean
    // nothing, so the test stops here.
    ASSERT_TRUE(berlin.isValid());
    ReadingReminderPreferences preferences;
    preferences.manualMinute = 1200;
    const QDateTime now(QDate(2025, 3, 29), QTime(10, 0), berlin);
    const QList<ReadingReminderPlan> plans = planReadingReminders(u"b1"_s, u"t"_s, now, u"u1"_s, preferences);
    ASSERT_GE(plans.size(), 2);
    // Berlin moves from UTC+1 to UTC+2 on 30 March 2025, so 20:00 local is 19:00 UTC on the 29th
    // but 18:00 UTC on the 30th. Adding 24 hours to the first reminder would put the second at
    // 21:00 local time.
    EXPECT_EQ(plans[0].at, QDateTime(QDate(2025, 3, 29), QTime(19, 0), QTimeZone::utc()));
    EXPECT_EQ(plans[1].at, QDateTime(QDate(2025, 3, 30), QTime(18, 0), QTimeZone::utc()));
}

TEST(ReadingReminderRecords, ReadTolerantlyButRefuseABrokenForm)
{
    const ordered_json stored = ordered_json::parse(
        R"({"enabled":"no","manualMinute":2000,"habits":[{"id":"b1:x","at":"2025-03-01T05:10:00.000Z","minute":310.9,"day":"2025-03-01"}],"lastRemindedDay":null,"lastReadDay":"2025-03-01"})");
    const ReadingReminderPreferences preferences = ReadingReminderPreferences::fromJson(stored);
    // The text "no" is not a boolean, so the flag keeps its default of true. The minute 2000 is
    // clamped to 1439, the last minute of a day, and 310.9 is cut to 310, where rounding would
    // give 311.
    EXPECT_TRUE(preferences.enabled);
    EXPECT_EQ(preferences.manualMinute, 1439);
    ASSERT_EQ(preferences.habits.size(), 1);
    EXPECT_EQ(preferences.habits[0].minute, 310);
    EXPECT_EQ(preferences.lastReadDay, u"2025-03-01"_s);
    // A real boolean false does switch reminders off, and the keys left out take their defaults.
    EXPECT_FALSE(ReadingReminderPreferences::fromJson(ordered_json::parse(R"({"enabled":false})")).enabled);

    // Written whole, with every key, and read back the same.
    const ordered_json written = preferences.toJson();
    EXPECT_EQ(json::compact(ReadingReminderPreferences().toJson()),
        R"({"enabled":true,"manualMinute":null,"habits":[],"lastRemindedDay":null,"lastReadDay":null})");
    EXPECT_EQ(ReadingReminderPreferences::fromJson(written), preferences);

    // These differ from the tolerated values above: a minute given as text, an unparsable time, or
    // an object in place of a list throws FormatError. So manualMinute 2000 is clamped, while "7"
    // is refused.
    const struct {
        const char *name;
        const char *text;
    } broken[] = {
        {"minuteAsText", R"({"habits":[{"id":"a","at":"2025-03-01T05:10:00Z","minute":"310","day":"2025-03-01"}]})"},
        {"unreadableTime", R"({"habits":[{"id":"a","at":"soon","minute":1,"day":"2025-03-01"}]})"},
        {"manualAsText", R"({"manualMinute":"7"})"},
        {"habitsAsObject", R"({"habits":{}})"},
        {"dayAsNumber", R"({"lastReadDay":20250301})"},
    };
    for (const auto &row : broken) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW(ReadingReminderPreferences::fromJson(ordered_json::parse(row.text)), FormatError);
    }
}

} // namespace
