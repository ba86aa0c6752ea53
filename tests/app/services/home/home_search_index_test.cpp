/*
 * Runs the home search from catalogue to results. A test fills a HomeSearchCatalog with small
 * lists, indexOf builds an index from it, and runTask drives the search coroutine to its end on a
 * fake clock. Books, videos and audio come back as positions in the catalogue's lists, so
 * expectations are written as those positions, while articles come back as entries with cleaned
 * text and an index. The last test swaps in a clock that moves by itself, so that the search has
 * to pause and ask whether it is still wanted.
 */
#include "app/services/home/home_search_index.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace home_search_index_test {
namespace {

// Each reading of the steady time moves it on by a millisecond, so every few entries end a slice.
class SteppingClock : public FakeClock {
public:
    // The offset comes on top of the base time: 1000 µs at the first reading, 2000 at the second.
    // It is not reset between searches, so time never runs backwards when two of them share a
    // clock.
    qint64 steadyMicros() const override { return FakeClock::steadyMicros() + 1000 * ++m_reads; }

private:
    // Mutable because steadyMicros() is const and still has to count.
    mutable qint64 m_reads = 0;
};

// T must be spelled out for a braced list, which gives nothing to deduce it from; a QList
// variable, as in the slicing test, needs no type.
template<typename T>
std::shared_ptr<const QList<T>> listOf(QList<T> items)
{
    return std::make_shared<const QList<T>>(std::move(items));
}

// Shared because search() takes the index as a shared_ptr, and const so that two searches can use
// the same one.
std::shared_ptr<const HomeSearchIndex> indexOf(const HomeSearchCatalog &catalog)
{
    return std::make_shared<const HomeSearchIndex>(HomeSearchIndex::build(catalog));
}

// Builds a new index at each call and is never told to stop, so an empty optional here would be an
// error. Tests assert the optional before reading it.
std::optional<HomeSearchResults> searchFor(const HomeSearchCatalog &catalog, const QString &query)
{
    FakeClock clock;
    return runTask(clock,
        HomeSearchIndex::search(
            indexOf(catalog), query, [] { return true; }, clock));
}

// A book given an empty createdAt has to take its time from updatedAt, which is why both can be
// set.
BookModel book(const QString &id, const QString &title, const QString &createdAt, qint64 updatedAt = 0)
{
    return BookModel {.id = id, .title = title, .updatedAt = updatedAt, .createdAt = createdAt};
}

CourseContent content(const QString &type, bool published)
{
    return CourseContent {.isPublished = published, .contentType = type};
}

// The expected order traced: 1 is the exact title, 2 is the newest of the rest, 4 and 3 share a
// date so "Жол а" precedes "Жол ә", 0 is from 2020, and twins 5 and 6 agree in everything
// compared. Book 7 does not match and is absent.
TEST(HomeSearchIndex, OrdersByRankThenNewestThenTitleThenCatalogue)
{
    HomeSearchCatalog catalog;
    catalog.books = listOf<BookModel>({
        book(u"old"_s, u"Жол туралы"_s, u"2020-01-01T00:00:00Z"_s), // rank 1
        book(u"exact"_s, u"Жол"_s, u"2019-01-01T00:00:00Z"_s), // rank 0, oldest
        book(u"new"_s, u"Жолаушы"_s, QString(), 1'700'000'000'000), // rank 1, time from updatedAt
        book(u"b"_s, u"Жол ә"_s, u"2021-01-01T00:00:00Z"_s), // rank 1, ties on time with the next
        book(u"a"_s, u"Жол а"_s, u"2021-01-01T00:00:00Z"_s),
        book(u"twin1"_s, u"Жол б"_s, u"2018-01-01T00:00:00Z"_s), // full ties keep catalogue order
        book(u"twin2"_s, u"Жол б"_s, u"2018-01-01T00:00:00Z"_s),
        book(u"other"_s, u"Ғарыш"_s, u"2024-01-01T00:00:00Z"_s),
    });
    const std::optional<HomeSearchResults> results = searchFor(catalog, u"жол"_s);
    ASSERT_TRUE(results);
    EXPECT_EQ(results->books, (QList<int> {1, 2, 4, 3, 0, 5, 6}));
}

// Article a1 has a blank title and is found by its summary. Course c1 is a video course by its
// published content; c2 has no contents and counts as audio by the song word in its title.
TEST(HomeSearchIndex, SplitsArticlesAndCoursesIntoTheirSections)
{
    HomeSearchCatalog catalog;
    catalog.articles = listOf<ArticleModel>({
        ArticleModel {.id = u"a1"_s, .title = u"  "_s, .summary = u"  Жол туралы  "_s},
        ArticleModel {.id = u"a2"_s, .title = u"Жаңалық жолы"_s, .articleType = u"current_affairs"_s},
    });
    catalog.courses = listOf<Course>({
        Course {.courseId = u"c1"_s, .title = u"Жол сабағы"_s, .standaloneContents = QList {content(u"Video"_s, true)}},
        Course {.courseId = u"c2"_s, .title = u"Жол әндері"_s},
    });
    const std::optional<HomeSearchResults> results = searchFor(catalog, u"жол"_s);
    ASSERT_TRUE(results);
    ASSERT_EQ(results->articles.size(), 1);
    EXPECT_EQ(results->articles[0].title, u"Мақала"_s); // its cleaned title is empty
    EXPECT_EQ(results->articles[0].summary, u"Жол туралы"_s);
    ASSERT_EQ(results->currentAffairs.size(), 1);
    // The position in catalog.articles, not in the section, where this article comes first.
    EXPECT_EQ(results->currentAffairs[0].index, 1);
    EXPECT_EQ(results->videos, QList<int> {0});
    EXPECT_EQ(results->audio, QList<int> {1});
    // The current-affairs keyword is indexed with those articles only.
    const std::optional<HomeSearchResults> keyword = searchFor(catalog, u"ағымдағы істер"_s);
    ASSERT_TRUE(keyword);
    EXPECT_EQ(keyword->currentAffairs.size(), 1);
    // The total covers all sections, so 1 also proves that neither the plain article nor a course
    // answers to the keyword.
    EXPECT_EQ(keyword->total(), 1);
}

// Published contents decide first, with case and outer spaces ignored; words in the title or short
// description count when no published content settles it. "Күй тарихы" shows both: a published
// video makes it a video course, an unpublished one leaves the title to make it audio.
TEST(HomeSearchIndex, TellsAudioCoursesFromVideoCourses)
{
    const QList<CourseContent> noContents;
    const struct {
        const char *name;
        Course course;
        bool audio;
    } rows[] = {
        {"publishedAudioWins", {.title = u"Видео сабақ"_s, .standaloneContents = QList {content(u" AUDIO "_s, true)}},
            true},
        {"publishedVideo", {.title = u"Күй тарихы"_s, .standaloneContents = QList {content(u"video"_s, true)}}, false},
        {"unpublishedVideoIsSkipped",
            {.title = u"Күй тарихы"_s,
                .sections = QList {CourseSection {.contents = QList {content(u"video"_s, false)}}}},
            true},
        {"songInsideAWord", {.title = u"Халық әндері"_s}, true},
        {"hintInShortDescription", {.title = u"Кеш"_s, .shortDescription = u"Podcast"_s}, true},
        {"noHint", {.title = u"Математика"_s, .standaloneContents = noContents}, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HomeSearchIndex::isAudioCourse(row.course), row.audio);
    }
}

// Runs the same 40 matching books twice, first to the end and then with the search called off on
// the way.
TEST(HomeSearchIndex, SearchYieldsBetweenSlicesAndStopsWhenNoLongerCurrent)
{
    QList<BookModel> books;
    for (int i = 0; i < 40; ++i)
        books.append(book(u"b%1"_s.arg(i), u"Жол %1"_s.arg(i), QString()));
    HomeSearchCatalog catalog;
    catalog.books = listOf(books);
    const std::shared_ptr<const HomeSearchIndex> index = indexOf(catalog);

    SteppingClock clock;
    // The callback's condition, ++checks > 0, holds at every call, so it counts the checks without
    // stopping the search.
    int checks = 0;
    const std::optional<HomeSearchResults> whole = runTask(clock,
        HomeSearchIndex::search(
            index, u"жол"_s, [&checks] { return ++checks > 0; }, clock));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->books.size(), 40);
    EXPECT_GT(checks, 5); // one check per list, and one after each yield

    bool current = true;
    // Counts calls of the callback: the first passes, the second turns current off.
    int yields = 0;
    const std::optional<HomeSearchResults> abandoned = runTask(clock,
        HomeSearchIndex::search(
            index, u"жол"_s,
            [&] {
                // The query changes while the first slice runs.
                if (++yields == 2)
                    current = false;
                return current;
            },
            clock));
    // An abandoned search gives no results at all, not the part it had found.
    EXPECT_FALSE(abandoned);
}

} // namespace
} // namespace home_search_index_test
