/*
 * Drives ArticleReadingProgress with a fake clock, a scripted key-value store and a fake scroll
 * surface, then checks what reached the sink log and the store. Reader wires these together:
 * open() loads an article and completes its restore, scrollTo() moves the surface and reports the
 * move, and advancing the clock fires timers. Timer work may still sit in the event loop, so tests
 * call runPendingEvents() before they look at results. The cases cover live progress, the snapshot
 * taken on leaving, and saving and restoring the scroll position.
 */
#include "app/controllers/articles/article_reading_progress.h"
#include "app/services/progress/reader_position_write_queue.h"
#include "tests/support/fake_article_reader_sinks.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_kv_store.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Numbering starts at 0, so a count of 10 gives ten distinct short sentences and a count of 0
// gives an empty list.
QList<Segment> paragraphs(int count)
{
    QList<Segment> segments;
    for (int i = 0; i < count; ++i)
        segments.append(Segment(SegmentFields {.type = u"paragraph"_s, .text = u"Сөйлем %1."_s.arg(i)}));
    return segments;
}

ArticleModel article(QString id = u"a1"_s)
{
    // The spaces around c7 must stay: the metadata test expects this id to come out trimmed.
    return ArticleModel {.id = std::move(id), .title = u"Мақала атауы"_s, .categoryId = u" c7 "_s};
}

// Acts as a save that is still on its way. The store pointer and the text are taken by value, so
// the coroutine owns them across the 50 ms wait; the clock is a reference and must outlive the
// task.
QCoro::Task<> writeLater(Clock &clock, std::shared_ptr<ScriptedKvStore> store, QString text)
{
    co_await clock.delay(50ms);
    co_await store->setString(u"article_scroll_position_v1_guest_a1"_s, text);
}

// Members are destroyed in reverse order, so progress goes first, while the clock and the surface
// it was given still exist. Keep it declared last.
struct Reader {
    FakeClock clock;
    std::shared_ptr<ArticleSinkLog> log = std::make_shared<ArticleSinkLog>();
    std::shared_ptr<ScriptedKvStore> store = std::make_shared<ScriptedKvStore>();
    FakeArticleScrollSurface surface;
    std::unique_ptr<ArticleReadingProgress> progress;

    Reader()
    {
        // The log and the store are shared with the progress object, so a test can script the
        // store from outside and still read the log after progress has been reset.
        progress = std::make_unique<ArticleReadingProgress>(
            clock, fakeArticleReaderSinks(log), ArticleScrollPositionStore(store));
        progress->setSurface(&surface);
    }

    // Opens the article with `segments` on a view of `maximum` scroll range and a 1000-pixel viewport, as restored.
    void open(QList<Segment> segments, double maximum, ArticleModel opened = article())
    {
        surface.attached
            = ArticleScrollMetrics {.offset = 0, .minExtent = 0, .maxExtent = maximum, .viewportHeight = 1000};
        progress->articleLoaded(std::move(opened), segments, segments);
        // Scroll reports are ignored until the restore has ended, so without this step a later
        // scrollTo() would record nothing.
        runTask(clock, progress->restoreInitialScrollPosition(progress->article()->id));
        runPendingEvents();
    }

    void scrollTo(double offset)
    {
        // The report carries no position, so the offset must change before it. Tests that set
        // surface.attached->offset themselves leave the report out and exercise an explicit save
        // alone.
        surface.attached->offset = offset;
        progress->handleContentScrollChanged();
    }
};

} // namespace

// With a range of 0 no scrolling takes place, so the 73 percent and the 4 read segments come
// without any movement. Comparing the dumped text fixes the key order as well: script lands before
// readPercent, value at the end.
TEST(ArticleReadingProgress, TenShortSegmentsGiveSeventyThreePercentAndTheMetadata)
{
    Reader reader;
    reader.open(paragraphs(10), 0);
    EXPECT_EQ(reader.progress->livePercent(), 73);
    reader.clock.advance(3s);
    const ordered_json metadata = reader.progress->buildActionMetadata(u"like"_s, {{"value", true}, {"script", "x"}});
    EXPECT_EQ(metadata.dump(),
        R"({"action":"like","categoryId":"c7","script":"x","readPercent":73,"readSeconds":3,"readSegments":4,)"
        R"("totalSegments":10,"value":true})");
}

// At the top, 4 seconds leave only the saved position, while 5 seconds also give an open event. A
// depth of 5 percent after 25 seconds adds interest of weight 2 and a read mark; 85 percent needs
// just 2 seconds to count as complete, with weight 3.
TEST(ArticleReadingProgress, TheLeavingSnapshotRecordsByTimeAndDepth)
{
    const struct {
        const char *name;
        double offset; // of 100 pixels of range, no readable segments: the percent itself
        std::chrono::seconds stay;
        const char *event; // none: nothing but the position
        int weight; // 0: no interest, no read mark
    } rows[] = {
        {"glanceAtTopAfter4s", 0, 4s, nullptr, 0},
        {"atTopAfter5s", 0, 5s, "open", 0},
        {"fivePercentAfter25s", 5, 25s, "read_progress", 2},
        {"eightyFivePercent", 85, 2s, "complete", 3},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Reader reader;
        reader.open({}, 100);
        reader.scrollTo(row.offset);
        reader.clock.advance(row.stay);
        runTask(reader.clock, reader.progress->recordReadProgressSnapshot(u"article_reader_dispose"_s));
        runPendingEvents();

        EXPECT_TRUE(reader.store->getString(u"article_scroll_position_v1_guest_a1"_s).has_value());
        if (!row.event) {
            EXPECT_TRUE(reader.log->actions.isEmpty());
            EXPECT_TRUE(reader.log->events.isEmpty());
            EXPECT_TRUE(reader.log->goalSeconds.isEmpty());
            continue;
        }
        ASSERT_EQ(reader.log->actions.size(), 1);
        // The action stays open in each recorded row; time and depth show in the event type below.
        EXPECT_EQ(reader.log->actions[0].action, u"open"_s);
        EXPECT_EQ(reader.log->actions[0].reason, u"article_reader_dispose"_s);
        EXPECT_EQ(reader.log->actions[0].metadata["snapshot"], true);
        EXPECT_EQ(reader.log->goalSeconds, QList<qint64>({row.stay.count()}));
        ASSERT_EQ(reader.log->events.size(), 1);
        EXPECT_EQ(reader.log->events[0].eventType, QString::fromLatin1(row.event));
        EXPECT_EQ(reader.log->events[0].source, u"article_reader_exit_snapshot"_s);
        EXPECT_EQ(reader.log->events[0].values.percent, qint64(row.offset));
        if (row.weight == 0) {
            EXPECT_TRUE(reader.log->interests.isEmpty());
            EXPECT_TRUE(reader.log->readMarks.isEmpty());
        } else {
            EXPECT_EQ(reader.log->interests, (QList<std::pair<QString, int>>({{u"a1"_s, row.weight}})));
            ASSERT_FALSE(reader.log->readMarks.isEmpty());
            // The last mark is the one to check, because at 85 percent the live 900 ms timer can
            // have added its own before the snapshot's.
            EXPECT_EQ(reader.log->readMarks.last().second["snapshot"], true);
        }
    }
}

TEST(ArticleReadingProgress, TheSnapshotOutlivesTheReaderAndGoingToTheBackgroundRecordsOne)
{
    Reader reader;
    reader.open({}, 100);
    reader.scrollTo(40);
    reader.clock.advance(30s);
    // Focus moving to another window is not leaving.
    runTask(reader.clock, reader.progress->lifecycleChanged(AppLifecycleState::Inactive));
    runPendingEvents();
    EXPECT_TRUE(reader.log->events.isEmpty());
    // A QCoro task starts running at the call, so the snapshot begins on a live object and
    // finishes after reset(). Whatever it needs after its first wait must therefore not be read
    // from the destroyed object.
    QCoro::Task<> snapshot = reader.progress->lifecycleChanged(AppLifecycleState::Hidden);
    reader.progress.reset(); // the reader is closed while the snapshot's save is queued
    runTask(reader.clock, std::move(snapshot));
    runPendingEvents();
    ASSERT_EQ(reader.log->events.size(), 1);
    EXPECT_EQ(reader.log->events[0].values.reason, u"article_reader_background"_s);
    EXPECT_EQ(reader.log->events[0].eventType, u"read_progress"_s);
    EXPECT_EQ(reader.log->offlineProgress.last(), (std::pair<QString, int>(u"a1"_s, 40)));
}

// On a range of 100 the offsets are the percents. The 3 lies below the best of 10 and is not
// written, which leaves 5, 10 and 60. The read mark comes at 10, and reaching 60 adds no second
// one.
TEST(ArticleReadingProgress, LiveProgressPersistsRisesOnlyAndMarksReadOnceAtTen)
{
    Reader reader;
    reader.open({}, 100);
    reader.scrollTo(5);
    reader.clock.advance(899ms);
    EXPECT_TRUE(reader.log->offlineProgress.isEmpty()); // 900 ms after the last change
    reader.clock.advance(1ms);
    runPendingEvents();
    EXPECT_TRUE(reader.log->readMarks.isEmpty());
    reader.scrollTo(10);
    reader.clock.advance(1s);
    runPendingEvents();
    reader.scrollTo(3); // back up: the best stays
    reader.clock.advance(1s);
    reader.scrollTo(60);
    reader.clock.advance(1s);
    runPendingEvents();

    EXPECT_EQ(
        reader.log->offlineProgress, (QList<std::pair<QString, int>>({{u"a1"_s, 5}, {u"a1"_s, 10}, {u"a1"_s, 60}})));
    ASSERT_EQ(reader.log->readMarks.size(), 1);
    EXPECT_EQ(reader.log->readMarks[0].second["readPercent"], 10);
    EXPECT_EQ(reader.log->readMarks[0].second["action"], "open");
}

TEST(ArticleReadingProgress, SmallMovesAreNotSavedUnlessForcedAndAFailedSaveIsRetried)
{
    Reader reader;
    reader.open({}, 10000);
    reader.scrollTo(1000);
    runTask(reader.clock, reader.progress->persistScrollPosition());
    const int afterFirst = reader.store->writes;
    EXPECT_EQ(afterFirst, 1);

    reader.surface.attached->offset = 1009; // 0.0009 of the range and 9 pixels
    runTask(reader.clock, reader.progress->persistScrollPosition());
    EXPECT_EQ(reader.store->writes, afterFirst);
    runTask(reader.clock, reader.progress->persistScrollPosition(true));
    EXPECT_EQ(reader.store->writes, afterFirst + 1);

    reader.store->refuseWrites = true;
    // Both saves below are made at 3000. Had the refused one been remembered as the last position,
    // the second would see a move of 0 and skip, and the store would still hold 1009.
    reader.surface.attached->offset = 3000;
    runTask(reader.clock, reader.progress->persistScrollPosition());
    reader.store->refuseWrites = false;
    runTask(reader.clock, reader.progress->persistScrollPosition()); // the refused one left nothing to compare with
    EXPECT_EQ(
        SavedArticleScrollPosition::parse(*reader.store->getString(u"article_scroll_position_v1_guest_a1"_s))->offset,
        3000.0);
}

// The scrolls come at 0, 100, 200 ms and so on, yet the save started by the first still happens at
// 400 ms. A timer restarted by each scroll would not fire inside this loop, as the next scroll
// follows after 100 ms.
TEST(ArticleReadingProgress, ScrollingSavesAtMostEvery400MsAndNotWhileExporting)
{
    Reader reader;
    reader.open({}, 10000);
    const int before = reader.store->writes;
    for (int step = 1; step <= 8; ++step) {
        reader.scrollTo(step * 500.0);
        reader.clock.advance(100ms);
        runPendingEvents();
    }
    EXPECT_EQ(reader.store->writes - before, 2); // at 400 and 800 ms
    reader.progress->setExporting(true);
    // During an export this move is neither stored nor captured, so the last captured offset stays
    // that of step 8: 8 * 500 = 4000.
    reader.scrollTo(9000);
    reader.clock.advance(1s);
    runPendingEvents();
    EXPECT_EQ(reader.store->writes - before, 2);
    EXPECT_EQ(reader.progress->lastCapturedPosition()->offset, 4000.0);
}

// A bare 0.5 in the store is a share of the scroll range: with a range of 4000 it gives a jump to
// 2000. A range of 0 gives no place to jump to, so the restore asks for another frame and tries
// again.
TEST(ArticleReadingProgress, RestoresOnceTheContentHasItsHeightOrGivesUpAfterThirtyRetries)
{
    {
        SCOPED_TRACE("growsOnTheThirdFrame");
        Reader reader;
        runTask(reader.clock, reader.store->setString(u"article_scroll_position_v1_guest_a1"_s, u"0.5"_s));
        reader.surface.attached = ArticleScrollMetrics {.maxExtent = 0, .viewportHeight = 1000};
        // The frame counter lives inside the lambda, hence mutable; the range appears on the third
        // frame, after two tries have found none.
        reader.surface.onFrame = [frames = 0](FakeArticleScrollSurface &surface) mutable {
            if (++frames >= 3)
                surface.attached->maxExtent = 4000;
        };
        reader.progress->articleLoaded(article(), paragraphs(4), {});
        runTask(reader.clock, reader.progress->restoreInitialScrollPosition(u"a1"_s));
        runPendingEvents();
        // The retries wait on the fake clock, so each pass moves it to the next timer. The loop
        // also ends if no timer is left, in which case the checks below fail instead of the test
        // hanging.
        while (reader.progress->isRestoring() && reader.clock.advanceToNextTimer())
            runPendingEvents();
        runPendingEvents();
        EXPECT_EQ(reader.surface.jumps, QList<double>({2000.0}));
        EXPECT_FALSE(reader.progress->isRestoring());
    }
    {
        SCOPED_TRACE("neverGrows");
        Reader reader;
        runTask(reader.clock, reader.store->setString(u"article_scroll_position_v1_guest_a1"_s, u"0.5"_s));
        reader.surface.attached = ArticleScrollMetrics {.maxExtent = 0, .viewportHeight = 1000};
        reader.progress->articleLoaded(article(), paragraphs(4), {});
        // Frames requested before the restore are subtracted, so that the 31 below counts the
        // tries alone.
        const int framesBefore = reader.surface.framesRequested;
        runTask(reader.clock, reader.progress->restoreInitialScrollPosition(u"a1"_s));
        runPendingEvents();
        // This loop has no condition on isRestoring(), so it ends only once the retries stop
        // setting timers.
        while (reader.clock.advanceToNextTimer())
            runPendingEvents();
        EXPECT_EQ(reader.surface.framesRequested - framesBefore, 31); // the first try and 30 retries
        EXPECT_TRUE(reader.surface.jumps.isEmpty());
        EXPECT_FALSE(reader.progress->isRestoring());
        const int writes = reader.store->writes;
        reader.surface.attached->offset = 0;
        runTask(reader.clock, reader.progress->persistScrollPosition());
        EXPECT_EQ(reader.store->writes, writes + 1); // saving resumes
    }
}

TEST(ArticleReadingProgress, TheRestoreWaitsForAPendingWriteAndIgnoresScrollingUntilDone)
{
    Reader reader;
    reader.surface.attached = ArticleScrollMetrics {.maxExtent = 2000, .viewportHeight = 1000};
    reader.progress->articleLoaded(article(), {}, {});
    reader.scrollTo(700); // the initial layout's scroll event
    EXPECT_FALSE(reader.progress->lastCapturedPosition().has_value());
    // The last visit's write is still queued when the restore starts.
    QCoro::Task<> earlier = ReaderPositionWriteQueue::write(
        u"article:a1"_s, [&reader] { return writeLater(reader.clock, reader.store, uR"({"offset":1500})"_s); });
    // The queued write lands after 50 ms. A restore that read the store at once would find no key
    // and make no jump. Waiting on the queue named article:a1 lets it read 1500, which is taken as
    // pixels and fits the range of 2000.
    runTask(reader.clock, reader.progress->restoreInitialScrollPosition(u"a1"_s));
    runTask(reader.clock, std::move(earlier));
    runPendingEvents();
    EXPECT_EQ(reader.surface.jumps, QList<double>({1500.0}));
}
