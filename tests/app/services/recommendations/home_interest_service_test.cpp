/*
 * Checks the log of what a reader opens and the interests drawn from it. Records go to the current
 * owner's list and are written to a key-value store as JSON. affinityProfile sums them with a
 * weight that fades with age; the scores and recommended ids rank books and articles by that
 * profile, while dominant looks for one leading interest. Time comes from a fake clock, because
 * fading, pruning and the recent window depend on it. Loading comes before recording, and pending
 * events must run before the store is inspected.
 */
#include "app/services/recommendations/home_interest_service.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_kv_store.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr auto kDay = 24h;

// The interest log over a memory store, loaded, with a shelf table in place of the discovery selection.
struct InterestLog {
    FakeClock clock;
    std::shared_ptr<ScriptedKvStore> store = std::make_shared<ScriptedKvStore>();
    // Must stay below clock and store: members are initialised in the order they are declared, and
    // this one uses both.
    HomeInterestService service {store, clock, shelfOf};

    // Loads at once, so that the tests record into a log that has already read its store.
    InterestLog() { runTask(clock, service.ensureLoaded()); }

    // "pd" is a personal-development category, "lit" a literature one; anything else is on no shelf.
    static std::optional<QString> shelfOf(
        const QList<BookCategory> &, const std::optional<QString> &id, const std::optional<QString> &)
    {
        if (id == u"pd"_s)
            return u"Тұлғалық даму"_s;
        if (id == u"lit"_s)
            return u"Қазақ әдебиеті"_s;
        return std::nullopt;
    }

    // Counts the change notifications from now on.
    int countChanges()
    {
        // Each call adds another connection, so a second call on the same log would count every
        // change twice.
        QObject::connect(&service, &HomeInterestService::changed, &service, [this] { ++changes; });
        return changes;
    }
    int changes = 0;

    ordered_json events() const { return service.eventsOf(service.owner()); }
    // Runs the store writes started by the records.
    void settle() { runPendingEvents(); }
};

BookModel interestBook(const QString &id, std::optional<QString> categoryId = std::nullopt)
{
    return BookModel {.id = id, .title = id, .categoryId = std::move(categoryId)};
}

ArticleModel interestArticle(const QString &id, std::optional<QString> categoryId = std::nullopt)
{
    return ArticleModel {.id = id, .title = id, .categoryId = std::move(categoryId)};
}

// Keeps the order of the scores, so a comparison covers the ranking too.
QStringList idsOf(const QList<InterestScore> &scores)
{
    QStringList ids;
    for (const InterestScore &score : scores)
        ids << score.id;
    return ids;
}

TEST(HomeInterestOwner, IsTrimmedGuestWhenBlankAndTellsOnlyOfChanges)
{
    InterestLog log;
    log.countChanges();
    // Blank becomes guest, which is the owner already, so no change is reported.
    log.service.setOwner(u"  "_s);
    EXPECT_EQ(log.service.owner(), u"guest"_s);
    EXPECT_EQ(log.changes, 0);
    log.service.setOwner(u" 42 "_s);
    EXPECT_EQ(log.service.owner(), u"42"_s);
    // " 42 " was trimmed before it was stored, so the plain form is the same owner and brings no
    // second notification.
    log.service.setOwner(u"42"_s);
    EXPECT_EQ(log.changes, 1);
    // A record is reported through the same signal as a change of owner.
    log.service.recordMediaSummary(u"m"_s);
    EXPECT_EQ(log.changes, 2);
}

TEST(HomeInterestLoad, ConcurrentCallersShareOneReadAndForeignEntriesAreDropped)
{
    FakeClock clock;
    auto store = std::make_shared<ScriptedKvStore>();
    // Owner 7 has one proper entry among a number and a string; the guest's value is no list at
    // all. Only the proper entry may survive the load.
    runTask(clock,
        store->setString(
            HomeInterestService::kStoreKey, uR"({"7":[{"k":"book","id":"b","t":1},5,"x"],"guest":"not a list"})"_s));
    // Built by hand because InterestLog loads in its constructor, which leaves no moment to fill
    // the store first.
    HomeInterestService service(store, clock);
    int changes = 0;
    QObject::connect(&service, &HomeInterestService::changed, &service, [&changes] { ++changes; });
    // Starts the count afresh, so that only reads made by the loading are seen.
    store->reads = 0;
    // The service comes in as a parameter because parameters are kept in the coroutine frame,
    // while captures live in the lambda object.
    runTask(clock, [](HomeInterestService &interests) -> QCoro::Task<> {
        // A QCoro task starts running when called, so both loads are under way before either is
        // awaited.
        QCoro::Task<> first = interests.ensureLoaded();
        QCoro::Task<> second = interests.ensureLoaded();
        co_await std::move(first);
        co_await std::move(second);
    }(service));
    EXPECT_EQ(store->reads, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(service.eventsOf(u"7"_s).dump(), R"([{"k":"book","id":"b","t":1}])");
    EXPECT_EQ(service.eventsOf(u"guest"_s).dump(), "[]");
}

TEST(HomeInterestRecord, WritesShortKeysAndTheWeightOnlyAboveOne)
{
    InterestLog log;
    // The clock stands still during this test, so every record carries this one time.
    const qint64 now = log.clock.nowUtcMs();
    // Names and ids are stored trimmed. The weight 1 is the default on reading and is therefore
    // left out, as are fields without a value.
    log.service.recordBook(BookModel {.id = u"b1"_s,
                               .title = u"T"_s,
                               .categoryId = u" c1 "_s,
                               .category = BookCategory {.id = u"c1"_s, .name = u" Роман "_s},
                               .author = u" Әуезов "_s},
        1);
    log.service.recordBook(interestBook(u"b2"_s), 2);
    log.service.recordBook(interestBook(u"  "_s), 3); // a blank id records nothing
    // "A" is both the main name and a category, yet "ns" lists it once and drops the blank one.
    // The tags are trimmed only at the ends and not yet split.
    log.service.recordArticle(ArticleModel {.id = u"a1"_s,
                                  .tags = u" history , War; a "_s,
                                  .categoryName = u"A"_s,
                                  .categories = {{.name = u" A "_s}, {.name = u"B"_s}, {.name = u" "_s}}},
        3);
    log.service.recordMediaSummary(u"course_9"_s);
    // Records only start their writes; the store comparison at the end needs them finished.
    log.settle();
    const std::string t = std::to_string(now);
    EXPECT_EQ(log.events().dump(),
        R"([{"k":"book","id":"b1","c":"c1","n":"Роман","a":"Әуезов","t":)" + t + R"(},)"
            + R"({"k":"book","id":"b2","w":2,"t":)" + t + R"(},)"
            + R"({"k":"article","id":"a1","n":"A","ns":["A","B"],"g":"history , War; a","w":3,"t":)" + t + R"(},)"
            + R"({"k":"media","id":"course_9","t":)" + t + "}]");
    // The store holds one JSON object for all owners, keyed by owner.
    EXPECT_EQ(log.store->getString(HomeInterestService::kStoreKey),
        QString::fromStdString(ordered_json {{"guest", log.events()}}.dump()));
}

TEST(HomeInterestRecord, KeepsEachOwnersNewest300AndPrunesPast60DaysAtTheNextRecord)
{
    InterestLog log;
    // m0 to m300 make 301 records, one above the limit, so m0 falls out and m1 leads.
    for (int index = 0; index < 301; ++index)
        log.service.recordMediaSummary(u"m"_s + QString::number(index));
    ASSERT_EQ(log.events().size(), 300u);
    EXPECT_EQ(log.events().front()["id"], "m1");

    log.service.setOwner(u"7"_s);
    log.service.recordMediaSummary(u"old"_s);
    // One millisecond beyond sixty days, so the next record prunes "old". The guest's entries are
    // just as old but stay, since only the recording owner's list is pruned.
    log.clock.advance(60 * kDay + 1ms);
    log.service.recordMediaSummary(u"new"_s);
    EXPECT_EQ(log.events().size(), 1u);
    EXPECT_EQ(log.events().front()["id"], "new");
    EXPECT_EQ(log.service.eventsOf(u"guest"_s).size(), 300u); // another owner's list is left alone
}

// The half-life is 21 days, so 42 days give 0.5 * 0.5 = 0.25. At 61 days the formula alone would
// still give about 0.13; the 60-day limit makes it zero.
TEST(HomeInterestProfile, ContributionsHalveEvery21DaysAndStopAfter60)
{
    const struct {
        const char *name;
        std::chrono::hours age;
        double contribution;
    } rows[] = {{"now", 0h, 1.0}, {"after21Days", 21 * kDay, 0.5}, {"after42Days", 42 * kDay, 0.25},
        {"after61Days", 61 * kDay, 0.0}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        InterestLog log;
        log.service.recordBook(interestBook(u"b"_s, u"C1"_s));
        log.clock.advance(row.age);
        const InterestAffinityProfile profile = log.service.affinityProfile({}, {});
        // Recorded as "C1" and found as "c1": affinity keys are in lower case. A missing key reads
        // as 0.0, which is what the last row expects.
        EXPECT_DOUBLE_EQ(profile.categoryAffinity.value(u"c1"_s), row.contribution);
    }
}

TEST(HomeInterestProfile, ArticleNamesCountTwiceForTheFirstAndTagsAtFourFifths)
{
    InterestLog log;
    log.service.recordArticle(ArticleModel {
        .id = u"a1"_s, .tags = u" history , War; a"_s, .categoryName = u"A"_s, .categories = {{.name = u"B"_s}}});
    const InterestAffinityProfile profile = log.service.affinityProfile({}, {});
    // The main name counts 1.0 twice and the other name once. The one-letter tag "a" is dropped by
    // splitTags; were it kept, this would be 2.8.
    EXPECT_DOUBLE_EQ(profile.tagAffinity.value(u"a"_s), 2.0);
    EXPECT_DOUBLE_EQ(profile.tagAffinity.value(u"b"_s), 1.0);
    EXPECT_DOUBLE_EQ(profile.tagAffinity.value(u"history"_s), 0.8);
    EXPECT_DOUBLE_EQ(profile.tagAffinity.value(u"war"_s), 0.8);
    EXPECT_EQ(HomeInterestService::splitTags(u" history , War; a"_s), (QStringList {u"history"_s, u"war"_s}));
    // "#", "|" and "/" separate tags as well, and empty pieces disappear along with the one-letter
    // "x".
    EXPECT_EQ(HomeInterestService::splitTags(u"#one##two|/x"_s), (QStringList {u"one"_s, u"two"_s}));
}

TEST(HomeInterestBooks, ARecentBookScoresAQuarterAndAFinishedOneIsNotRecommended)
{
    InterestLog log;
    const QList<BookModel> books {interestBook(u"read"_s, u"c1"_s), interestBook(u"other"_s, u"c1"_s)};
    log.service.recordBook(books[0]);
    // The open gives c1 an affinity of 1.0, worth 4.0 to "other". "read" matches equally but was
    // opened just now, so it keeps a quarter: 1.0.
    EXPECT_EQ(log.service.bookScores(books, {}), (QList<InterestScore> {{u"other"_s, 4.0}, {u"read"_s, 1.0}}));

    // The weight 3 stands for a finished book. It leaves the scores entirely, although its
    // category has gained affinity.
    log.service.recordBook(books[0], 3);
    EXPECT_EQ(idsOf(log.service.bookScores(books, {})), QStringList {u"other"_s});
    EXPECT_EQ(log.service.localRecommendedBookIds(books, {}), QStringList {u"other"_s});
}

TEST(HomeInterestBooks, NamesAndAuthorsScoreThroughTheCategoryListAndTiesKeepTheGivenOrder)
{
    InterestLog log;
    log.service.recordBook(BookModel {.id = u"seen"_s, .title = u"S"_s, .categoryId = u"c9"_s, .author = u"Абай"_s});
    log.clock.advance(13h); // out of the recent window
    // The blanks around id and name show that both are trimmed before they are matched.
    const QList<BookCategory> categories {{.id = u" c9 "_s, .name = u" Поэзия "_s}};
    // "zz" was never recorded, so only the author can score; blanks and capitals in the author's
    // name make no difference. "z" matches nothing and must not be recommended.
    const QList<BookModel> books {
        BookModel {.id = u"x"_s, .title = u"X"_s, .categoryId = u"zz"_s, .author = u" абай "_s},
        BookModel {.id = u"y"_s, .title = u"Y"_s, .categoryId = u"zz"_s, .author = u"АБАЙ"_s},
        BookModel {.id = u"z"_s, .title = u"Z"_s, .categoryId = u"nothing"_s},
    };
    // The event's category c9 resolves its name through the list; "x" and "y" score by author alone, equally.
    const InterestAffinityProfile profile = log.service.affinityProfile({}, categories);
    EXPECT_GT(profile.tagAffinity.value(u"поэзия"_s), 0.0);
    // Equal scores leave "x" before "y", as in the given list.
    EXPECT_EQ(log.service.localRecommendedBookIds(books, categories), (QStringList {u"x"_s, u"y"_s}));
    EXPECT_TRUE(log.service.localRecommendedBookIds({}, categories).isEmpty());
}

TEST(HomeInterestArticles, TermsCountOnceAndStoriesShareTheStrongAndRecentKeys)
{
    InterestLog log;
    log.service.recordArticle(ArticleModel {.id = u"seen"_s, .tags = u"war"_s});
    log.clock.advance(13h);
    const QList<ArticleModel> articles {
        ArticleModel {.id = u"twice"_s, .tags = u"war, War"_s, .categoryName = u"war"_s},
        ArticleModel {.id = u"none"_s, .tags = u"peace"_s},
    };
    // "none" shares no term with the log, and an article without a score is left out instead of
    // being listed with zero.
    const QList<InterestScore> scores = log.service.articleScores(articles);
    ASSERT_EQ(scores.size(), 1);
    EXPECT_EQ(scores.front().id, u"twice"_s);
    // "war" appears three times in the article but scores once: 3 * 0.8, faded by 13 hours of a
    // 21-day half-life, about 2.36. Counting every mention would give a multiple of that.
    EXPECT_NEAR(scores.front().score, 3 * 0.8 * std::pow(0.5, 13.0 / 24 / 21), 1e-12);

    // Recorded as a story, yet it removes the article with the same id: both kinds share their
    // keys for strong and recent items.
    log.service.recordArticle(ArticleModel {.id = u"twice"_s, .articleType = u"story"_s}, 3);
    EXPECT_TRUE(log.service.localRecommendedArticleIds(articles).isEmpty());
}

TEST(HomeInterestDominant, NeedsThreeDistinctDaysOrItemsAndASingleLeader)
{
    const auto article = [](InterestLog &log, const QString &id) { log.service.recordArticle(interestArticle(id)); };
    const auto media = [](InterestLog &log, const QString &id) { log.service.recordMediaSummary(id); };
    const auto book = [](InterestLog &log, const QString &id, const QString &category) {
        log.service.recordBook(interestBook(id, category));
    };
    const struct {
        const char *name;
        std::function<void(InterestLog &)> record;
        std::optional<HomeInterest> dominant;
    } rows[] = {
        {"threeAndThreeTie",
            [&](InterestLog &log) {
                // Three articles against three literature books: each side reaches the minimum,
                // but a tie has no leader.
                for (const QString &id : {u"a1"_s, u"a2"_s, u"a3"_s})
                    article(log, id);
                for (const QString &id : {u"b1"_s, u"b2"_s, u"b3"_s})
                    book(log, id, u"lit"_s);
            },
            std::nullopt},
        {"twoIsTooFew", [&](InterestLog &log) { article(log, u"a1"_s), article(log, u"a2"_s); }, std::nullopt},
        {"articlesOverMedia",
            [&](InterestLog &log) {
                for (const QString &id : {u"a1"_s, u"a2"_s, u"a3"_s})
                    article(log, id);
                // Two summaries stay below the minimum of three, so the articles lead alone.
                media(log, u"m1"_s), media(log, u"m2"_s);
            },
            HomeInterest::Articles},
        {"oneArticleThriceInADay",
            [&](InterestLog &log) {
                // Repeats of one item on one day count as a single sign of interest.
                for (int open = 0; open < 3; ++open)
                    article(log, u"a1"_s);
            },
            std::nullopt},
        {"oneArticleOnThreeDays",
            [&](InterestLog &log) {
                // The same article counts again on another day, so one item can reach three by
                // itself.
                for (int day = 0; day < 3; ++day) {
                    article(log, u"a1"_s);
                    log.clock.advance(kDay);
                }
            },
            HomeInterest::Articles},
        {"storiesNeverCount",
            [&](InterestLog &log) {
                // Three distinct ids would be enough for articles; the story type keeps them out.
                for (const QString &id : {u"s1"_s, u"s2"_s, u"s3"_s})
                    log.service.recordArticle(ArticleModel {.id = id, .articleType = u"story"_s});
            },
            std::nullopt},
        {"personalDevelopmentShelf",
            [&](InterestLog &log) {
                // shelfOf puts "pd" on the personal-development shelf, and three distinct books
                // reach the minimum there.
                for (const QString &id : {u"b1"_s, u"b2"_s, u"b3"_s})
                    book(log, id, u"pd"_s);
                for (const QString &id : {u"b4"_s, u"b5"_s, u"b6"_s})
                    book(log, id, u"nowhere"_s); // on no shelf: counts for nothing
            },
            HomeInterest::PersonalDevelopment},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        InterestLog log;
        row.record(log);
        // No books are passed, so the shelves follow from the categories stored in the events.
        EXPECT_EQ(log.service.dominant({}, {}), row.dominant);
    }
}

TEST(HomeInterestDominant, ABookOnTheShelfListTakesItsCategoryFromTheGivenBook)
{
    InterestLog log;
    for (const QString &id : {u"b1"_s, u"b2"_s, u"b3"_s})
        log.service.recordBook(interestBook(id, u"nowhere"_s));
    // The same ids as recorded, now with a category that has a shelf; it takes precedence over the
    // recorded "nowhere".
    const QList<BookModel> books {
        interestBook(u"b1"_s, u"lit"_s), interestBook(u"b2"_s, u"lit"_s), interestBook(u"b3"_s, u"lit"_s)};
    EXPECT_EQ(log.service.dominant(books, {}), HomeInterest::Literature);
    // Without the list only "nowhere" remains, which is on no shelf.
    EXPECT_EQ(log.service.dominant({}, {}), std::nullopt);
}

} // namespace
