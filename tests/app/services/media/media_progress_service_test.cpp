/*
 * Checks how watching and listening progress is cleaned up, stored as a list of JSON strings, read
 * back and summed up. ProgressDesk joins the service to a fake clock and a slow store, and counts
 * the change events. Its save() and entries() run the service's tasks to their end, while stored()
 * looks at the raw list behind the service. Other tests write raw elements straight into the
 * store, or start several changes together to see that none is lost.
 */
#include "app/services/media/media_progress_service.h"
#include "app/services/progress/store_write_error.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_kv_store.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace media_progress_service_test {
namespace {

// Its writes take a while, as a disk does, so two rewrites of the list can overlap.
class SlowStore : public ScriptedKvStore {
public:
    explicit SlowStore(Clock &clock)
        : m_clock(clock)
    {
    }
    QCoro::Task<bool> setStringList(QString key, QStringList value) override
    {
        // The new list is already made when this wait begins. Another rewrite that read the store
        // now would still see the old list, and its own write would then drop this change, so the
        // service has to run rewrites one after another.
        co_await m_clock.delay(10ms);
        const bool written = co_await ScriptedKvStore::setStringList(std::move(key), std::move(value));
        co_return written;
    }

private:
    // Held by reference, so the clock must outlive the store.
    Clock &m_clock;
};

// The order of the members matters: each initialiser uses members above it, and destruction runs
// the other way, so the subscription ends before the counter and the service go. The listener
// captures this, so a desk must stay where it was built.
struct ProgressDesk {
    FakeClock clock;
    std::shared_ptr<SlowStore> store = std::make_shared<SlowStore>(clock);
    MediaProgressService service {{store, clock}};
    int events = 0;
    Subscription counting = service.changes().listen([this](const auto &) { ++events; });

    void save(MediaProgressUpdate update) { runTask(clock, service.saveProgress(std::move(update))); }
    void save(const QString &content, qint64 percent, const QString &type = u"video"_s)
    {
        save({.contentId = content, .contentType = type, .courseId = u"c1"_s, .progressPercent = percent});
        // Gives the next save a later time, so that the order of the entries is certain.
        clock.advance(1s);
    }
    QList<MediaProgressEntry> entries(qsizetype max = 80) { return runTask(clock, service.loadEntries(max)); }
    QStringList stored() const { return store->getStringList(MediaProgressService::kStorageKey).value_or(QStringList()); }
};

TEST(MediaProgressService, SaveAppliesItsRules)
{
    // Zero percent is not stored, even with a position of 5, unless the item is completed; then
    // percent becomes 100 and the position becomes the duration, 300 instead of 12. 95 percent
    // counts as completed without the flag. Types are trimmed and lower-cased, and "podcast" is
    // refused. A percent of 250 is cut to 100 and a position of -4 raised to 0. 400 days is
    // 34,560,000 seconds, which is cut to 31,536,000, or 365 days.
    const struct {
        const char *name;
        MediaProgressUpdate update;
        bool stored;
        qint64 percent;
        qint64 position;
        bool completed;
        const char *type;
    } rows[] = {
        {"zeroPercent", {.contentType = u"video"_s, .positionSeconds = 5}, false, 0, 0, false, ""},
        {"zeroPercentCompleted", {.contentType = u"audio"_s, .durationSeconds = 300, .isCompleted = true,
            .positionSeconds = 12}, true, 100, 300, true, "audio"},
        {"ninetyFiveIsCompleted", {.contentType = u" Video "_s, .durationSeconds = 100, .positionSeconds = 95,
            .progressPercent = 95}, true, 95, 95, true, "video"},
        {"podcastIgnored", {.contentType = u"podcast"_s, .progressPercent = 40}, false, 0, 0, false, ""},
        {"negativePosition", {.contentType = u"audio"_s, .positionSeconds = -4, .progressPercent = 250}, true, 100,
            0, true, "audio"},
        {"fourHundredDays", {.contentType = u"video"_s, .durationSeconds = 400 * 86400,
            .positionSeconds = 400 * 86400, .progressPercent = 50}, true, 50, 31536000, false, "video"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ProgressDesk desk;
        MediaProgressUpdate update = row.update;
        // Padded ids must come out trimmed in the storage key, and a blank thumbnail address must
        // count as none.
        update.courseId = u" c1 "_s;
        update.contentId = u" l1 "_s;
        update.thumbnailUrl = u"  "_s;
        // Taken before the save, because the entry carries the time it was asked for and not the
        // time the slow write ended.
        const QDateTime asked = desk.clock.nowUtc();
        desk.save(update);
        desk.clock.advance(0ms);
        const QList<MediaProgressEntry> entries = desk.entries();
        ASSERT_EQ(entries.size(), row.stored ? 1 : 0);
        EXPECT_EQ(desk.events, row.stored ? 1 : 0);
        if (!row.stored)
            continue;
        const MediaProgressEntry &entry = entries.first();
        EXPECT_EQ(entry.storageKey(), u"c1::l1"_s);
        EXPECT_EQ(entry.progressPercent, row.percent);
        EXPECT_EQ(entry.positionSeconds, row.position);
        EXPECT_EQ(entry.isCompleted, row.completed);
        EXPECT_EQ(entry.contentType, QString::fromLatin1(row.type));
        EXPECT_FALSE(entry.thumbnailUrl);
        EXPECT_EQ(entry.updatedAtUtc, asked);
    }
    // A blank content id leaves nothing to store the entry under, so it is ignored although 30
    // percent would be enough.
    ProgressDesk blank;
    blank.save({.contentId = u" "_s, .contentType = u"video"_s, .courseId = u"c1"_s, .progressPercent = 30});
    EXPECT_TRUE(blank.stored().isEmpty());
}

TEST(MediaProgressService, KeepsOneEntryPerItemAndTheNewestEighty)
{
    ProgressDesk desk;
    for (int i = 0; i < 81; ++i)
        desk.save(u"l%1"_s.arg(i), 40);
    // Saving an item again replaces its entry and moves it to the front. The count stays at 80 and
    // l1 is still last, so no other entry is pushed out.
    desk.save(u"l40"_s, 60);
    const QList<MediaProgressEntry> entries = desk.entries();
    ASSERT_EQ(entries.size(), 80);
    EXPECT_EQ(desk.stored().size(), 80);
    EXPECT_EQ(entries.first().contentId, u"l40"_s);
    EXPECT_EQ(entries.first().progressPercent, 60);
    EXPECT_EQ(entries.last().contentId, u"l1"_s); // l0 fell off with the 81st
    EXPECT_EQ(desk.entries(500).size(), 80);
    // A limit below one is raised to one.
    EXPECT_EQ(desk.entries(0).size(), 1);
    EXPECT_EQ(desk.entries(-3).size(), 1);
}

TEST(MediaProgressService, ReadsStoredElementsOneByOne)
{
    ProgressDesk desk;
    // Three of the eight elements survive; a bad one is skipped without spoiling the rest.
    // "numeric" falls because its thumbnail is a number, not because of its percent, which
    // "undated" has in the same form. The others lack a course id, are blank, are broken JSON or
    // hold an array.
    const QStringList elements {
        uR"({"courseId":"c1","contentId":"numeric","progressPercent":40,"thumbnailUrl":7,"updatedAtUtc":"2025-01-03T00:00:00Z"})"_s,
        uR"({"courseId":" c1 ","contentId":"text","progressPercent":"50","isCompleted":"true","positionSeconds":12.6,"updatedAtUtc":"2025-01-02T00:00:00Z","thumbnailUrl":" https://a.test/t.jpg "})"_s,
        uR"({"courseId":"c1","contentId":"high","progressPercent":" 92 ","updatedAtUtc":"2025-01-04T00:00:00Z"})"_s,
        uR"({"courseId":"c1","contentId":"undated","progressPercent":30})"_s,
        uR"({"courseId":"","contentId":"noCourse","progressPercent":30})"_s, u"   "_s, u"{broken"_s, u"[1]"_s};
    runTask(desk.clock, desk.store->setStringList(MediaProgressService::kStorageKey, elements));
    const QList<MediaProgressEntry> entries = desk.entries();
    ASSERT_EQ(entries.size(), 3);
    // The stored order was text, high, undated; reading sorts by date, newest first, and a missing
    // date counts as the epoch and comes last.
    EXPECT_EQ(entries[0].contentId, u"high"_s);
    EXPECT_TRUE(entries[0].isCompleted);
    EXPECT_EQ(entries[0].contentType, u"video"_s);
    EXPECT_EQ(entries[1].contentId, u"text"_s);
    // The text "true" is not taken as a flag, while the text "50" is read as a number and 12.6 is
    // rounded to 13.
    EXPECT_FALSE(entries[1].isCompleted);
    EXPECT_EQ(entries[1].progressPercent, 50);
    EXPECT_EQ(entries[1].positionSeconds, 13);
    EXPECT_EQ(entries[1].thumbnailUrl, u"https://a.test/t.jpg"_s);
    EXPECT_EQ(entries[2].contentId, u"undated"_s);
    EXPECT_EQ(entries[2].updatedAtUtc.toMSecsSinceEpoch(), 0);

    const MediaProgressEntry back = MediaProgressEntry::fromJson(entries[1].toJson());
    EXPECT_EQ(back, entries[1]);
    // The exact text fixes the stored format: the order of the keys, null for a missing thumbnail
    // and milliseconds in the date.
    EXPECT_EQ(QString::fromStdString(entries[2].toJson().dump()),
        uR"({"courseId":"c1","courseTitle":"","contentId":"undated","contentTitle":"","contentType":"video","thumbnailUrl":null,"progressPercent":30,"positionSeconds":0,"durationSeconds":0,"updatedAtUtc":"1970-01-01T00:00:00.000Z","isCompleted":false})"_s);
}

TEST(MediaProgressService, QueriesLookAtTheirOwnWindows)
{
    ProgressDesk desk;
    desk.save(u"old-audio"_s, 30, u"audio"_s);
    // v0 and v1 are finished, v1 to v22 follow one second apart, and with the two audio items
    // there are 25 entries.
    for (int i = 0; i < 23; ++i)
        desk.save(u"v%1"_s.arg(i), i < 2 ? 100 : 10);
    desk.save({.contentId = u"done"_s, .contentType = u"audio"_s, .courseId = u"c1"_s, .isCompleted = true});
    desk.clock.advance(1s);

    EXPECT_FALSE(runTask(desk.clock, desk.service.loadEntry(u"c1"_s, u"old-audio"_s))); // 25th
    const auto found = runTask(desk.clock, desk.service.loadEntry(u" c1 "_s, u" done "_s));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->progressPercent, 100);

    const MediaProgressSummary summary = runTask(desk.clock, desk.service.loadSummary());
    // 22 unfinished entries are 21 videos and old-audio; 3 finished ones are v0, v1 and done. The
    // summary therefore counts old-audio, which loadEntry() above no longer reaches.
    EXPECT_EQ(summary, (MediaProgressSummary {22, 3, 21, 1, 2, 1}));

    const QList<MediaProgressEntry> continuing = runTask(desk.clock, desk.service.loadContinueWatching());
    // Finished items are passed over, so done is missing although it is the newest, and the six
    // newest unfinished ones remain.
    ASSERT_EQ(continuing.size(), 6);
    EXPECT_EQ(continuing.first().contentId, u"v22"_s);
    EXPECT_EQ(continuing.last().contentId, u"v17"_s);
}

TEST(MediaProgressService, OverlappingSavesAndClearsAllSurvive)
{
    ProgressDesk desk;
    const auto together = [](MediaProgressService &service) -> QCoro::Task<> {
        // A QCoro task starts running when it is created, so the four changes are under way
        // together before the first is awaited. The clear must still come after the save of "a",
        // or "a" would be left in the list.
        QCoro::Task<> first = service.saveProgress(
            {.contentId = u"a"_s, .contentType = u"video"_s, .courseId = u"c1"_s, .progressPercent = 20});
        QCoro::Task<> second = service.saveProgress(
            {.contentId = u"b"_s, .contentType = u"audio"_s, .courseId = u"c1"_s, .progressPercent = 30});
        QCoro::Task<> clearing = service.clearEntry(u"c1"_s, u"a"_s);
        QCoro::Task<> third = service.saveProgress(
            {.contentId = u"c"_s, .contentType = u"audio"_s, .courseId = u"c1"_s, .progressPercent = 40});
        co_await std::move(first);
        co_await std::move(second);
        co_await std::move(clearing);
        co_await std::move(third);
    };
    runTask(desk.clock, together(desk.service));
    desk.clock.advance(0ms);
    QStringList ids;
    for (const MediaProgressEntry &entry : desk.entries())
        ids.append(entry.contentId);
    EXPECT_EQ(ids, (QStringList {u"c"_s, u"b"_s}));
    // Three saves and one clear that removed an entry.
    EXPECT_EQ(desk.events, 4);

    runTask(desk.clock, desk.service.clearEntry(u"c1"_s, u"missing"_s));
    desk.clock.advance(0ms);
    EXPECT_EQ(desk.events, 4); // nothing removed, nothing told

    desk.store->refuseWrites = true;
    // A write the store refuses reaches the caller as an exception, so the progress is not lost in
    // silence.
    EXPECT_THROW(desk.save(u"d"_s, 10), StoreWriteError);
    desk.store->refuseWrites = false;
    desk.save(u"e"_s, 10); // a refused write does not block the next
    EXPECT_EQ(desk.entries().first().contentId, u"e"_s);
}

} // namespace
} // namespace media_progress_service_test
