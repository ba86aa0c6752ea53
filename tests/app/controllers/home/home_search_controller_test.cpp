/*
 * Runs the home search controller against scripted sources and a clock moved by hand, so that
 * debounce, refresh and search can be checked to the millisecond. A test fills a Script,
 * sourcesFor turns it into the controller's sources, and start() sets off the corpus refresh.
 * Tests then type queries, advance the clock and call settle() before they look at results,
 * because the work may still be under way when the call that began it returns. The clock is
 * declared before the controller, since the sources hold a reference to it. The two merging tests
 * need neither.
 */
#include "app/controllers/home/home_search_controller.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace home_search_controller_test {
namespace {

// Each reading of the steady time moves it on by a millisecond, so a search over a few dozen entries yields.
class SteppingClock : public FakeClock {
public:
    qint64 steadyMicros() const override { return FakeClock::steadyMicros() + 1000 * ++m_reads; }

private:
    mutable qint64 m_reads = 0;
};

// The value is passed by copy and lives in the coroutine frame, so a delayed answer does not
// depend on the lambda that asked for it. The clock is a reference and must outlive the task.
// QCoro tasks start when called, so without a delay the answer is ready before it is awaited.
template<typename T>
QCoro::Task<T> answerAfter(Clock &clock, std::chrono::milliseconds delay, T value)
{
    if (delay > 0ms) {
        QCoro::Task<> waiting = clock.delay(delay);
        co_await std::move(waiting);
    }
    co_return value;
}

template<typename T>
QCoro::Task<T> failWith(std::string text)
{
    throw std::runtime_error(text);
    // Never reached, but the co_return makes this a coroutine: the exception is stored in the task
    // and comes out at the caller's co_await, not at the call.
    co_return T {};
}

BookModel book(const QString &id, const QString &title)
{
    return BookModel {.id = id, .title = title};
}

// Every read answers empty at once unless a test scripts it.
struct Script {
    QList<BookModel> library;
    QList<BookModel> serverBooks;
    QList<ArticleModel> serverArticles;
    QList<Course> serverCourses;
    std::chrono::milliseconds serverDelay = 0ms;
    // Wins over the server lists and the delay: the three fetches then fail without waiting, while
    // the local reads still answer.
    bool serverFails = false;
};

// The lambdas copy the script, so a change to it after this call has no effect and a temporary one
// may be passed. The arguments the controller gives the fetches are ignored.
HomeSearchController::Sources sourcesFor(Clock &clock, const Script &script)
{
    HomeSearchController::Sources sources;
    sources.localBooks = [&clock, script] { return answerAfter(clock, 0ms, script.library); };
    sources.bookshelfSnapshot = [&clock] { return answerAfter(clock, 0ms, BookshelfSnapshotData {}); };
    sources.homePreview = [&clock] { return answerAfter(clock, 0ms, HomeSnapshotData {}); };
    sources.fetchBooks = [&clock, script](std::chrono::milliseconds) {
        return script.serverFails ? failWith<QList<BookModel>>("Exception: Кітаптар жүктелмеді")
                                  : answerAfter(clock, script.serverDelay, script.serverBooks);
    };
    sources.fetchArticles = [&clock, script](int) {
        return script.serverFails ? failWith<QList<ArticleModel>>("Exception: Мақалалар жүктелмеді")
                                  : answerAfter(clock, script.serverDelay, script.serverArticles);
    };
    sources.fetchCourses = [&clock, script](int, int) {
        return script.serverFails ? failWith<QList<Course>>("Exception: Курстар жүктелмеді")
                                  : answerAfter(clock, script.serverDelay, script.serverCourses);
    };
    sources.dispose = [] {};
    return sources;
}

// Runs events (and the index's worker) until the controller has no refresh or search under way; time stands still.
void settle(Clock &clock, const HomeSearchController &controller)
{
    runTask(clock, [](Clock &c, const HomeSearchController &s) -> QCoro::Task<> {
        // A refresh still waiting for serverDelay would keep this loop going for ever, as zero
        // delays do not move the time: advance the clock past the delay first. A pending debounce
        // is not waited for, so a search may still be to come afterwards.
        while (s.isSearchRunning() || s.isRefreshingCorpus()) {
            QCoro::Task<> turn = c.delay(0ms);
            co_await std::move(turn);
        }
    }(clock, controller));
}

// Results hold indexes, which fit only the catalogue they were computed from, so titles are read
// from the catalogue stored with them and not from controller.catalog(), which a refresh may have
// replaced. No results and no hits both give an empty list.
QStringList resultTitles(const HomeSearchController &controller)
{
    QStringList titles;
    if (const auto &last = controller.results())
        for (const int index : last->results.books)
            titles.append(last->catalog.books->at(index).title);
    return titles;
}

QList<BookModel> roadBooks(int count)
{
    QList<BookModel> books;
    for (int i = 0; i < count; ++i)
        books.append(book(u"b%1"_s.arg(i), u"Жол %1"_s.arg(i)));
    return books;
}

TEST(HomeSearchController, DebouncesTypingAndClearsResultsWithTheQuery)
{
    FakeClock clock;
    HomeSearchController controller(clock, sourcesFor(clock, {}), {.books = {book(u"1"_s, u"Абай жолы"_s)}});
    controller.start();
    settle(clock, controller);
    QStringList answeredQueries;
    QObject::connect(&controller, &HomeSearchController::changed, [&] {
        // The signal may come more than once for an answer, so a query is noted only when it
        // differs from the last one noted. On an empty list value(-1) gives a default QString
        // instead of failing.
        if (controller.results() && answeredQueries.value(answeredQueries.size() - 1) != controller.results()->query)
            answeredQueries.append(controller.results()->query);
    });

    // Keystrokes fall at 0, 100 and 349 ms, each before the 250 ms timer of the one before has run
    // out. The last timer ends at 349 + 250 = 599 ms: nothing is answered at 598 ms, and the next
    // millisecond starts the one search.
    controller.handleQueryChanged(u"а"_s);
    clock.advance(100ms);
    controller.handleQueryChanged(u"аб"_s);
    clock.advance(249ms);
    controller.handleQueryChanged(u" аба "_s);
    clock.advance(249ms);
    EXPECT_TRUE(answeredQueries.isEmpty());
    clock.advance(1ms);
    settle(clock, controller);
    EXPECT_EQ(answeredQueries, QStringList {u"аба"_s});
    EXPECT_EQ(resultTitles(controller), QStringList {u"Абай жолы"_s});

    // A query of blanks counts as none: results and timer go at once, and the second that follows
    // shows that no late search starts.
    controller.handleQueryChanged(u"   "_s);
    EXPECT_FALSE(controller.results());
    EXPECT_FALSE(controller.isDebouncePending());
    clock.advance(1s);
    EXPECT_FALSE(controller.isSearchRunning());
    EXPECT_EQ(answeredQueries.size(), 1);
}

TEST(HomeSearchController, ACorpusRefreshDuringTheDebounceWaitsForTheTimer)
{
    FakeClock clock;
    Script script;
    script.serverBooks = {book(u"s1"_s, u"Жол серверден"_s)};
    script.serverDelay = 200ms;
    HomeSearchController controller(clock, sourcesFor(clock, script), {.books = {book(u"1"_s, u"Жол үйден"_s)}});
    controller.start();
    clock.advance(100ms);
    controller.handleQueryChanged(u"жол"_s); // the timer fires at 350 ms
    clock.advance(150ms); // the server's lists arrive at 200 ms
    // At 250 ms the refresh is over but the timer has 100 ms left, so the merged corpus must not
    // set off a search by itself.
    settle(clock, controller);
    EXPECT_EQ(controller.catalog().books->size(), 2);
    EXPECT_FALSE(controller.results());
    EXPECT_TRUE(controller.isDebouncePending());
    clock.advance(100ms);
    settle(clock, controller);
    ASSERT_TRUE(controller.results());
    EXPECT_EQ(controller.results()->catalog, controller.catalog());
    EXPECT_EQ(resultTitles(controller).size(), 2);
}

TEST(HomeSearchController, ANewQueryAbandonsTheRunningSearchAndKeepsTheOldResults)
{
    SteppingClock clock;
    HomeSearchController controller(clock, sourcesFor(clock, {}), {.books = roadBooks(60)});
    controller.start();
    settle(clock, controller);
    controller.handleQueryChanged(u"жол"_s);
    controller.submitSearch();
    settle(clock, controller);
    ASSERT_EQ(resultTitles(controller).size(), 60);

    controller.handleQueryChanged(u"жол 1"_s);
    controller.submitSearch(); // runs up to its first yield
    ASSERT_TRUE(controller.isSearchRunning());
    // The running pass for "жол 1" is now out of date and must end without publishing, so the
    // results of "жол" stay until the new query's debounce runs out.
    controller.handleQueryChanged(u"жол 2"_s);
    clock.advance(0ms); // the yield ends and the pass sees the new query
    EXPECT_FALSE(controller.isSearchRunning());
    EXPECT_EQ(controller.results()->query, u"жол"_s);
    EXPECT_EQ(resultTitles(controller).size(), 60);

    clock.advance(HomeSearchController::kDebounce);
    settle(clock, controller);
    EXPECT_EQ(controller.results()->query, u"жол 2"_s);
    EXPECT_EQ(resultTitles(controller).first(), u"Жол 2"_s);
}

TEST(HomeSearchController, MergesBooksWithOneTrimmedIdentifier)
{
    const BookModel held {.id = u"b1"_s,
        .title = u"Бұрынғы"_s,
        .localCoverPath = u"/covers/b1.jpg"_s,
        .localFilePath = u"/books/b1"_s,
        .updatedAt = 100,
        .isDownloaded = true,
        .readingProgress = 0.4};
    // At 200 against 100 the later copy wins, but its blank cover, missing path, download flag and
    // progress are filled from the held book. At equal times the later copy still wins and keeps
    // its own cover and 0.9, while flag and path come across. At 99 it is dropped whole.
    const struct {
        const char *name;
        BookModel later;
        QString title;
        std::optional<QString> cover;
        bool downloaded;
        double progress;
    } rows[] = {
        {"newerTakesHeldLocalState", {.id = u" b1 "_s, .title = u"Жаңа"_s, .localCoverPath = u"  "_s, .updatedAt = 200},
            u"Жаңа"_s, u"/covers/b1.jpg"_s, true, 0.4},
        {"equalTimeKeepsItsOwnState",
            {.id = u"b1"_s,
                .title = u"Тең"_s,
                .localCoverPath = u"/own.jpg"_s,
                .updatedAt = 100,
                .readingProgress = 0.9},
            u"Тең"_s, u"/own.jpg"_s, true, 0.9},
        {"olderIsDropped", {.id = u"b1"_s, .title = u"Ескі"_s, .updatedAt = 99}, u"Бұрынғы"_s, u"/covers/b1.jpg"_s,
            true, 0.4},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The book in the middle has a blank identifier and must vanish, which leaves one.
        const QList<BookModel> merged
            = HomeSearchController::dedupeBooks({held, book(u"  "_s, u"Идентификаторсыз"_s), row.later});
        ASSERT_EQ(merged.size(), 1);
        EXPECT_EQ(merged[0].title, row.title);
        EXPECT_EQ(merged[0].localCoverPath, row.cover);
        EXPECT_EQ(merged[0].localFilePath, u"/books/b1"_s);
        EXPECT_EQ(merged[0].isDownloaded, row.downloaded);
        EXPECT_EQ(merged[0].readingProgress, row.progress);
    }
    // The merged copy keeps its own untrimmed identifier.
    EXPECT_EQ(HomeSearchController::dedupeBooks({held, rows[0].later})[0].id, u" b1 "_s);
}

TEST(HomeSearchController, ServerCoursesReplaceTheirEarlierCopiesInPlace)
{
    // Later than the date of a course without one (1 January 2000).
    const QDateTime early(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime late = early.addDays(1);
    // The first c1 is dated a day after the " c1" copy, so it stays. The first c2 has no date and
    // counts as 2000, so the copy from 2001 takes over its place at index 1. The course with an
    // empty identifier is dropped.
    const QList<Course> merged = HomeSearchController::dedupeCourses({
        Course {.courseId = u"c1"_s, .title = u"Бірінші"_s, .updatedAt = late},
        Course {.courseId = u"c2"_s, .title = u"Екінші"_s},
        Course {.courseId = u" c1"_s, .title = u"Ескі нұсқа"_s, .createdAt = early},
        Course {.courseId = u"c2"_s, .title = u"Екінші жаңа"_s, .createdAt = early},
        Course {.courseId = u""_s, .title = u"Идентификаторсыз"_s},
    });
    ASSERT_EQ(merged.size(), 2);
    EXPECT_EQ(merged[0].title, u"Бірінші"_s);
    EXPECT_EQ(merged[1].title, u"Екінші жаңа"_s);
}

TEST(HomeSearchController, HiddenArticlesNeverEnterTheCorpus)
{
    FakeClock clock;
    Script script;
    // The server's " h1 " has blanks around it, so hidden identifiers must be matched after
    // trimming.
    script.serverArticles = {
        ArticleModel {.id = u" h1 "_s, .title = u"Жасырын"_s}, ArticleModel {.id = u"v1"_s, .title = u"Көрінетін"_s}};
    HomeSearchController controller(clock, sourcesFor(clock, script),
        {.articles = {ArticleModel {.id = u"h1"_s, .title = u"Жасырын"_s}}, .hiddenArticleIds = {u"h1"_s}});
    EXPECT_TRUE(controller.catalog().articles->isEmpty());
    controller.start();
    settle(clock, controller);
    ASSERT_EQ(controller.catalog().articles->size(), 1);
    EXPECT_EQ(controller.catalog().articles->at(0).id, u"v1"_s);
}

TEST(HomeSearchController, AllFetchesFailingLeaveTheFirstFailureWithoutItsPrefix)
{
    FakeClock clock;
    Script script;
    script.serverFails = true;
    HomeSearchController controller(clock, sourcesFor(clock, script), {});
    const HomeSearchCatalog before = controller.catalog();
    controller.start();
    settle(clock, controller);
    EXPECT_FALSE(controller.isRefreshingCorpus());
    // The three fetches fail with different texts; the one kept is that of the books, less its
    // "Exception: ".
    EXPECT_EQ(controller.corpusError(), u"Кітаптар жүктелмеді"_s);
    // Nothing came: the catalogue keeps its very lists, so the index would be kept too.
    EXPECT_EQ(controller.catalog(), before);

    Script withBooks;
    withBooks.serverBooks = {book(u"1"_s, u"Кітап"_s)};
    HomeSearchController filled(clock, sourcesFor(clock, withBooks), {});
    filled.start();
    settle(clock, filled);
    EXPECT_FALSE(filled.corpusError());
}

TEST(HomeSearchController, ASecondRefreshWhileOneRunsDoesNothing)
{
    FakeClock clock;
    Script script;
    script.serverBooks = {book(u"1"_s, u"Кітап"_s)};
    script.serverDelay = 1s;
    HomeSearchController controller(clock, sourcesFor(clock, script), {});
    controller.start();
    ASSERT_TRUE(controller.isRefreshingCorpus());
    runTask(clock, controller.refreshSearchCorpus()); // returns at once
    EXPECT_TRUE(controller.isRefreshingCorpus());
    clock.advance(1s);
    settle(clock, controller);
    EXPECT_EQ(controller.catalog().books->size(), 1);
}

TEST(HomeSearchController, AFailedSearchIsShownUntilTheQueryChanges)
{
    FakeClock clock;
    HomeSearchController::Sources sources = sourcesFor(clock, {});
    // The body only throws, so the return type has to be written out; it would otherwise be
    // deduced as void.
    sources.buildIndex = [](const HomeSearchCatalog &) -> HomeSearchIndex { throw std::runtime_error("no index"); };
    HomeSearchController controller(clock, std::move(sources), {.books = {book(u"1"_s, u"Абай"_s)}});
    controller.start();
    settle(clock, controller);
    controller.handleQueryChanged(u"абай"_s);
    clock.advance(HomeSearchController::kDebounce);
    settle(clock, controller);
    EXPECT_TRUE(controller.searchFailed());
    EXPECT_FALSE(controller.results());
    // The change alone clears the failure: the debounce has not run out and no new search has
    // begun.
    controller.handleQueryChanged(u"абай жолы"_s);
    EXPECT_FALSE(controller.searchFailed());
}

} // namespace
} // namespace home_search_controller_test
