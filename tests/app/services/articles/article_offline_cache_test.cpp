/*
 * Exercises offline article copies through ArticleService, from storing and reading progress to
 * expiry, tombstones, cleanup and background prefetch. A test builds one or two services over fake
 * HTTP, snapshot and thumbnail sources, runs their coroutines with runTask on a controlled clock,
 * and then reads back what was stored. Two kinds of keys matter: one JSON index that holds the
 * entries of many articles, and one key per stored article copy. Entries are often written
 * straight into the index to set up ages and odd shapes. Since services made by the fixture share
 * its preferences by default, state written through one is visible to another.
 */
#include "app/services/articles/article_offline_cache.h"
#include "app/services/articles/article_prefetch_order.h"
#include "app/services/articles/article_service.h"
#include "app/services/articles/article_snapshot_source.h"
#include "app/services/articles/article_thumbnail_eraser.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <gtest/gtest.h>
#include <map>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kHourMs = 3'600'000;
// The 64-bit type matters: the 30 days used below are 2,592,000,000 ms, more than a 32-bit int
// holds.
constexpr qint64 kDayMs = 24 * kHourMs;

// Answers from a map that the test fills. The id is trimmed before the lookup, so " a " finds "a",
// and an unlisted id gives nullopt instead of an error.
class FakeSnapshots final : public ArticleSnapshotSource {
public:
    QCoro::Task<std::optional<ArticleModel>> findHomeArticleById(QString articleId) override
    {
        const auto found = articles.find(articleId.trimmed());
        if (found == articles.end())
            co_return std::nullopt;
        const ArticleModel article = found->second; // co_return would move out of the map
        co_return article;
    }

    // Keys must be free of outer blanks, because the lookup trims what it is asked for and would
    // miss a padded key.
    std::map<QString, ArticleModel> articles;
};

// Deletes nothing; notes what it was asked for, after a pause on the clock when one is set.
class FakeThumbnails final : public ArticleThumbnailEraser {
public:
    explicit FakeThumbnails(Clock &clock)
        : m_clock(clock)
    {
    }
    QCoro::Task<bool> deleteThumbnailForArticle(QString articleId) override
    {
        // With the default of 0 ms there is no suspension here. With a pause, the id is noted
        // after the wait, so a caller can be caught halfway through an eviction.
        if (pause > 0ms)
            co_await m_clock.delay(pause);
        deleted.append(articleId);
        // The false reports that nothing was deleted. Evictions are still counted by the service:
        // the cleanup of two expired entries below returns 2 with this answer.
        co_return false;
    }

    QStringList deleted;
    std::chrono::milliseconds pause {0};

private:
    // Held by reference, so the clock must outlive the fake. In the fixture it comes from a base
    // class, which is constructed before the members and destroyed after them.
    Clock &m_clock;
};

// Takes every write at once, as the stores do, and completes it a second later, as a slow disk would.
class SlowStore final : public KvStore {
public:
    explicit SlowStore(Clock &clock)
        : m_clock(clock)
    {
    }
    QSet<QString> getKeys() const override { return m_memory.getKeys(); }
    std::optional<QString> getString(const QString &key) const override { return m_memory.getString(key); }
    std::optional<qint64> getInt(const QString &key) const override { return m_memory.getInt(key); }
    std::optional<bool> getBool(const QString &key) const override { return m_memory.getBool(key); }
    std::optional<double> getDouble(const QString &key) const override { return m_memory.getDouble(key); }
    std::optional<QStringList> getStringList(const QString &key) const override { return m_memory.getStringList(key); }
    QCoro::Task<bool> setString(QString key, QString value) override
    {
        // The write to memory is made while the argument is built, before slowly waits. A read
        // straight after this call can therefore see the new value although the returned task is
        // still pending. The other setters and remove follow the same pattern.
        return slowly(m_memory.setString(std::move(key), std::move(value)));
    }
    QCoro::Task<bool> setInt(QString key, qint64 value) override
    {
        return slowly(m_memory.setInt(std::move(key), value));
    }
    QCoro::Task<bool> setBool(QString key, bool value) override
    {
        return slowly(m_memory.setBool(std::move(key), value));
    }
    QCoro::Task<bool> setDouble(QString key, double value) override
    {
        return slowly(m_memory.setDouble(std::move(key), value));
    }
    QCoro::Task<bool> setStringList(QString key, QStringList value) override
    {
        return slowly(m_memory.setStringList(std::move(key), std::move(value)));
    }
    QCoro::Task<bool> remove(QString key) override { return slowly(m_memory.remove(std::move(key))); }

private:
    // Takes the task by value so that it lives in the coroutine frame across both suspensions, and
    // passes the memory store's own result on after the delay.
    QCoro::Task<bool> slowly(QCoro::Task<bool> write)
    {
        const bool stored = co_await std::move(write);
        co_await m_clock.delay(1s);
        co_return stored;
    }

    MemoryStore m_memory;
    Clock &m_clock;
};

// Builds a model with one text segment by default; passing nullopt as content stands for a list
// entry that lacks its text. The title starts with a blank on purpose: the index is expected to
// hold it trimmed, while a loaded copy returns it unchanged.
ArticleModel article(const QString &id, std::optional<QString> content = u"[{\"text\":\"Мәтін\"}]"_s,
    std::optional<QString> publishedAt = std::nullopt)
{
    return ArticleModel {.id = id, .title = u" Тақырып "_s + id, .contentJson = content, .publishedAt = publishedAt};
}

// Without content the contentJson key is left out altogether, not sent as null.
QByteArray detailReply(const QString &id, bool withContent = true)
{
    ordered_json reply {{"id", id}, {"title", "T"}};
    if (withContent)
        reply["contentJson"] = R"([{"text":"x"}])";
    return QByteArray::fromStdString(reply.dump());
}

class ArticleOfflineCacheTest : public testing::Test, public SessionStandIn {
protected:
    ArticleOfflineCacheTest()
        : thumbnails(clock)
    {
        // Must be set before makeService runs, which hands the raw pointer user.get() to the
        // service.
        user = userServiceOver(fake);
    }

    // Without an argument the service works on the fixture's preferences, so two services made
    // this way see the same index. The tokens, snapshots, thumbnails and user are passed as plain
    // pointers, so the service must not outlive the fixture.
    std::unique_ptr<ArticleService> makeService(std::shared_ptr<KvStore> store = {})
    {
        return std::make_unique<ArticleService>(ArticleService::Context {{api, region, deviceIds, clock},
                                                    store ? store : preferences, &tokens, &snapshots, &thumbnails},
            user.get(), std::make_unique<SharedHttpClient>(fake));
    }

    // Reads the fixture's preferences, not a store given to makeService. A missing index becomes
    // an empty object, but damaged text makes parse throw, so a test that stores such text must
    // let the service replace it first.
    ordered_json index() const
    {
        const std::optional<QString> text = preferences->getString(ArticleOfflineCache::kIndexKey);
        return text ? ordered_json::parse(text->toStdString()) : ordered_json::object();
    }
    // Returns a copy, or JSON null when the id has no entry. A field that is missing from the copy
    // also reads as null, so a comparison fails instead of throwing.
    ordered_json entry(const char *id) const { return index().value(id, ordered_json()); }
    // Replaces the whole index without going through the service, which allows ages, value types
    // and keys to be chosen freely.
    void storeIndex(const ordered_json &value)
    {
        runTask(clock, preferences->setString(ArticleOfflineCache::kIndexKey, json::compactText(value)));
    }
    // Looks at the article's own key and not at the index, since after an eviction the entry
    // remains while the copy is gone.
    bool hasCopy(const QString &id) const
    {
        return preferences->getString(ArticleOfflineCache::kArticleKeyPrefix + id).has_value();
    }
    // Lists the ids of detail requests in the order they were sent. The prefix with its closing
    // slash is 14 characters long, so mid(14) leaves the id; the list request has no such slash
    // and is passed over.
    QStringList detailRequests() const
    {
        QStringList ids;
        for (const HttpRequest &request : fake.requests()) {
            const QString path = request.url.path();
            if (path.startsWith(u"/api/Articles/"_s))
                ids << path.mid(14);
        }
        return ids;
    }
    void answerDetails(const QStringList &ids)
    {
        for (const QString &id : ids)
            fake.answer("GET", u"/api/Articles/"_s + id, FakeHttpAnswer::json(detailReply(id)));
    }

    // Declared before user, which is built over it, so it is destroyed after user.
    FakeHttpClient fake;
    FakeSnapshots snapshots;
    FakeThumbnails thumbnails;
    std::unique_ptr<UserService> user;
};

// Follows one entry from storing to completion. Reading 96 % completes the article, and reaching
// 100 % an hour later moves the last reading but not the completion or the expiry that counts from
// it.
TEST_F(ArticleOfflineCacheTest, StoringACopyIndexesItAndProgressKeepsTheFirstCompletion)
{
    const auto service = makeService();
    const qint64 start = clock.nowUtcMs();
    ArticleModel stored = article(u"a"_s);
    // The padded date must come out trimmed, and the blank updatedAt must leave no field behind.
    // The whole entry is compared below, so an additional field would fail the test.
    stored.publishedAt = u" 2025-01-01T10:00:00Z "_s;
    stored.updatedAt = u"  "_s;
    runTask(clock, service->cacheArticleLocally(stored));
    EXPECT_EQ(entry("a"),
        ordered_json::parse(QStringLiteral(R"({"id":"a","cachedAtUtcMs":%1,"hasContent":true,"title":"Тақырып a",)"
                                           R"("publishedAt":"2025-01-01T10:00:00Z"})")
                                .arg(start)
                                .toStdString()));
    runTask(clock, service->cacheArticleLocally(article(u"a"_s, std::nullopt)));
    EXPECT_EQ(entry("a")["hasContent"], true); // a list entry without content keeps what the copy had

    runTask(clock, service->updateOfflineReadProgress(u"a"_s, 50));
    EXPECT_EQ(entry("a")["lastReadPercent"], 50);
    EXPECT_FALSE(entry("a").contains("completedAtUtcMs"));
    clock.advance(1h);
    const qint64 completion = clock.nowUtcMs();
    runTask(clock, service->updateOfflineReadProgress(u"a"_s, 96));
    clock.advance(1h);
    runTask(clock, service->updateOfflineReadProgress(u"a"_s, 100));
    EXPECT_EQ(entry("a")["lastReadPercent"], 100);
    EXPECT_EQ(entry("a")["lastReadAtUtcMs"], clock.nowUtcMs());
    EXPECT_EQ(entry("a")["completedAtUtcMs"], completion);
    // Three days are 259,200,000 ms, counted from the reading at 96 % and not from the later one
    // at 100 %.
    EXPECT_EQ(entry("a")["expireAfterUtcMs"], completion + 3 * kDayMs);

    // Ids are trimmed and percents clamped to 0 to 100: 140 becomes 100 and -5 becomes 0. Neither
    // article has a copy, so progress alone is enough to create an entry.
    runTask(clock, service->updateOfflineReadProgress(u" b "_s, 140));
    runTask(clock, service->updateOfflineReadProgress(u"c"_s, -5));
    EXPECT_EQ(entry("b")["lastReadPercent"], 100);
    EXPECT_EQ(entry("c")["lastReadPercent"], 0);
    // A blank id must change nothing, neither for progress nor for a copy, hence the comparison of
    // the whole index.
    const ordered_json before = index();
    runTask(clock, service->updateOfflineReadProgress(u"  "_s, 40));
    runTask(clock, service->cacheArticleLocally(article(u" "_s)));
    EXPECT_EQ(index(), before);
}

// Tries the expiry on both sides of its limit. One millisecond before three days the stored copy
// answers; at exactly three days it is evicted and the snapshot answers instead.
TEST_F(ArticleOfflineCacheTest, AFinishedCopyIsEvictedAfterThreeDaysAndTheSnapshotAnswersWithoutBeingStored)
{
    const auto service = makeService();
    snapshots.articles[u"a"_s] = ArticleModel {.id = u"a"_s, .title = u"Снапшот"_s};
    snapshots.articles[u"b"_s] = ArticleModel {.id = u"b"_s, .title = u"Тек снапшотта"_s};
    runTask(clock, service->cacheArticleLocally(article(u"a"_s)));
    runTask(clock, service->updateOfflineReadProgress(u"a"_s, 100));

    clock.advance(std::chrono::milliseconds(3 * kDayMs - 1));
    EXPECT_EQ(runTask(clock, service->loadCachedArticle(u"a"_s)).value_or(ArticleModel {}).title, u" Тақырып a"_s);
    clock.advance(1ms);
    EXPECT_EQ(runTask(clock, service->loadCachedArticle(u" a "_s)).value_or(ArticleModel {}).title, u"Снапшот"_s);
    // Runs what is still queued before the store is checked, so the checks do not depend on the
    // load having waited for that work.
    runPendingEvents();
    // Covers two things at once: the old copy is gone, and the snapshot that has just answered was
    // not stored in its place, because the entry is now a tombstone. Article b below has no entry,
    // and its snapshot is stored.
    EXPECT_FALSE(hasCopy(u"a"_s));
    EXPECT_EQ(thumbnails.deleted, QStringList {u"a"_s});
    const ordered_json tombstone = entry("a");
    EXPECT_EQ(tombstone["evictedAtUtcMs"], clock.nowUtcMs());
    EXPECT_EQ(tombstone["hasContent"], false);
    EXPECT_FALSE(tombstone.contains("cachedAtUtcMs"));
    EXPECT_EQ(tombstone["lastReadPercent"], 100); // the reading stays with the tombstone

    // Without any entry the snapshot's article is stored as a copy.
    EXPECT_EQ(runTask(clock, service->loadCachedArticle(u"b"_s)).value_or(ArticleModel {}).title, u"Тек снапшотта"_s);
    runPendingEvents();
    EXPECT_TRUE(hasCopy(u"b"_s));
    EXPECT_EQ(runTask(clock, service->loadCachedArticle(u"c"_s)), std::nullopt);

    // Storing the article again lifts the tombstone and starts its reading over.
    runTask(clock, service->cacheArticleLocally(article(u"a"_s)));
    // The old completion lies three days back. If it stayed, the newly stored copy would already
    // be due for eviction.
    EXPECT_FALSE(entry("a").contains("evictedAtUtcMs"));
    EXPECT_FALSE(entry("a").contains("lastReadPercent"));
    EXPECT_FALSE(entry("a").contains("completedAtUtcMs"));
}

// Runs one expired entry through different ages of the last cleanup. The six hours are inclusive,
// Forced ignores them, and a last run in the future counts as not due.
TEST_F(ArticleOfflineCacheTest, CleanupRunsAtMostEverySixHoursUnlessForced)
{
    const auto service = makeService();
    // The age is subtracted from the current time: 6 h less 60,000 ms is 5 h 59 min ago, and the
    // negative age puts the last run one hour ahead. The evicted column is both the expected
    // return value and the sign that a tombstone must appear.
    const struct {
        const char *name;
        std::optional<qint64> lastRunAgoMs;
        ArticleCacheCleanup mode;
        int evicted;
    } rows[] = {
        {"neverRun", std::nullopt, ArticleCacheCleanup::IfDue, 1},
        {"after5h59m", 6 * kHourMs - 60'000, ArticleCacheCleanup::IfDue, 0},
        {"forcedAfter5h59m", 6 * kHourMs - 60'000, ArticleCacheCleanup::Forced, 1},
        {"after6h", 6 * kHourMs, ArticleCacheCleanup::IfDue, 1},
        {"lastRunInTheFuture", -kHourMs, ArticleCacheCleanup::IfDue, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the time written by an earlier row, which would otherwise decide whether this
        // row's cleanup is due.
        runTask(clock, preferences->remove(ArticleOfflineCache::kCleanupLastRunKey));
        if (row.lastRunAgoMs) {
            runTask(clock,
                preferences->setInt(ArticleOfflineCache::kCleanupLastRunKey, clock.nowUtcMs() - *row.lastRunAgoMs));
        }
        // Stored anew for every row, since an earlier row may have turned x into a tombstone. An
        // expiry equal to the current time already counts as expired.
        storeIndex({{"x", {{"id", "x"}, {"hasContent", true}, {"expireAfterUtcMs", clock.nowUtcMs()}}}});
        EXPECT_EQ(runTask(clock, service->cleanupExpiredOfflineArticles(row.mode)), row.evicted);
        EXPECT_EQ(entry("x").contains("evictedAtUtcMs"), row.evicted == 1);
        if (row.evicted == 1) {
            // A forced run also records its time, so it starts the six hours again.
            EXPECT_EQ(preferences->getInt(ArticleOfflineCache::kCleanupLastRunKey), clock.nowUtcMs());
        }
    }
}

// Prunes a tombstone at exactly 30 days and keeps the one of 29 days. Pruning is not counted as an
// eviction, hence the 0 from the cleanup.
TEST_F(ArticleOfflineCacheTest, TombstonesArePrunedThirtyDaysAfterEviction)
{
    const auto service = makeService();
    const qint64 now = clock.nowUtcMs();
    // The time of t30 is stored as text and must still be understood. The number under "odd" and
    // the entry under a blank key are not usable entries and have to survive the cleanup
    // untouched, even though the latter has a very old eviction time.
    storeIndex({{"t29", {{"id", "t29"}, {"evictedAtUtcMs", now - 29 * kDayMs}}},
        {"t30", {{"id", "t30"}, {"evictedAtUtcMs", QString::number(now - 30 * kDayMs)}}}, {"odd", 7},
        {" ", {{"evictedAtUtcMs", 1}}}, {"kept", {{"id", "kept"}, {"lastReadPercent", 96}}}});
    EXPECT_EQ(runTask(clock, service->cleanupExpiredOfflineArticles(ArticleCacheCleanup::Forced)), 0);
    const ordered_json after = index();
    EXPECT_TRUE(after.contains("t29"));
    EXPECT_FALSE(after.contains("t30"));
    EXPECT_TRUE(after.contains("odd"));
    EXPECT_TRUE(after.contains(" "));
    EXPECT_TRUE(after.contains("kept")); // never finished by date: completed at 96 % without a time never expires

    // Text that cannot be parsed must give a cleanup of 0 and no exception. The next progress
    // update then writes a new index holding just its own entry.
    runTask(clock, preferences->setString(ArticleOfflineCache::kIndexKey, u"{not json"_s));
    EXPECT_EQ(runTask(clock, service->cleanupExpiredOfflineArticles(ArticleCacheCleanup::Forced)), 0);
    runTask(clock, service->updateOfflineReadProgress(u"a"_s, 10));
    EXPECT_EQ(index().size(), 1u); // a damaged index reads as empty and is replaced
}

// Checks the limits at both ends: a count of 0 is raised to 1 and a take of 500 is lowered to 200.
// The next run is allowed at exactly eight minutes.
TEST_F(ArticleOfflineCacheTest, PrefetchClampsItsLimitsAndRunsAtMostEveryEightMinutes)
{
    const auto service = makeService();
    fake.answer("GET", u"/api/Articles"_s,
        FakeHttpAnswer::json(R"([{"id":"n1","publishedAt":"2025-01-03"},{"id":"n2","publishedAt":"2025-01-02"},)"
                             R"({"id":"n3","publishedAt":"2025-01-01"}])"));
    answerDetails({u"n1"_s, u"n2"_s, u"n3"_s});

    // One article is fetched, and it is n1 because it has the latest publication date of the
    // three.
    EXPECT_EQ(runTask(clock, service->prefetchNewArticlesInBackground(0, {}, 500)), 1);
    EXPECT_EQ(fake.requests().front().url.query(), u"take=200"_s);
    EXPECT_EQ(detailRequests(), QStringList {u"n1"_s});
    EXPECT_TRUE(hasCopy(u"n1"_s));

    clock.advance(7min);
    // Kept as an index too: the request at this position is the first one of the next run that
    // really starts, which must be its list request.
    const size_t requestsBefore = fake.requests().size();
    EXPECT_EQ(runTask(clock, service->prefetchNewArticlesInBackground(5, {}, 20)), 0);
    EXPECT_EQ(fake.requests().size(), requestsBefore);
    // Seven minutes and one more make exactly eight since the first run.
    clock.advance(1min);
    EXPECT_EQ(runTask(clock, service->prefetchNewArticlesInBackground(5, {}, 20)), 2); // n1 is fresh with content
    EXPECT_EQ(fake.requests().at(requestsBefore).url.query(), u"take=20"_s);
    EXPECT_EQ(detailRequests(), (QStringList {u"n1"_s, u"n2"_s, u"n3"_s}));

    clock.advance(1h);
    runTask(clock, preferences->setInt(ArticleOfflineCache::kPrefetchLastRunKey, clock.nowUtcMs() + 10 * 60'000));
    EXPECT_EQ(runTask(clock, service->prefetchNewArticlesInBackground(5, {}, 20)), 0);
}

// Recommended articles keep the order of the recommendation, so b comes before a although a is
// newer. The rest follow by date, c from March before d from January.
TEST_F(ArticleOfflineCacheTest, PrefetchTakesTheRecommendedFirstThenTheNewest)
{
    const auto service = makeService();
    answerDetails({u"a"_s, u"b"_s, u"c"_s, u"d"_s});
    const QList<ArticleModel> seeds {article(u"a"_s, std::nullopt, u"2024-01-01T00:00:00Z"_s),
        article(u"b"_s, std::nullopt, u"2023-01-01T00:00:00Z"_s), article(u"c"_s, std::nullopt, u"2025-03-01"_s),
        article(u"d"_s, std::nullopt, u"2025-01-01"_s), article(u"  "_s)};
    // After trimming, " b " and "b" are one article and count once. The id zz is not among the
    // seeds and is not requested, and the blank id is dropped, as is the blank seed.
    ArticlePrefetchOptions options {
        .recommendedArticleIds = {u" b "_s, u"a"_s, u"b"_s, u"zz"_s, u""_s}, .discoverAdditional = false};
    EXPECT_EQ(runTask(clock, service->prefetchNewArticlesInBackground(10, seeds, 20, options)), 4);
    EXPECT_EQ(detailRequests(), (QStringList {u"b"_s, u"a"_s, u"c"_s, u"d"_s}));
}

// A found article replaces the seed with the same trimmed id but keeps its place, so the pool is
// x, y, z with the found title first. The blank id is left out.
TEST(ArticlePrefetchOrder, MergesByIdentifierAndDatesByPublicationFirst)
{
    const QList<ArticleModel> pool
        = ArticlePrefetchOrder::mergePrefetchPool({{.id = u"x"_s, .title = u"seed"_s}, {.id = u"y"_s}, {.id = u" "_s}},
            {{.id = u"z"_s}, {.id = u" x "_s, .title = u"found"_s}});
    ASSERT_EQ(pool.size(), 3);
    EXPECT_EQ(pool[0].title, u"found"_s);
    EXPECT_EQ(pool[1].id, u"y"_s);
    EXPECT_EQ(pool[2].id, u"z"_s);

    // An empty publication date still hides the creation date and gives 0; the fallback applies
    // when the publication date is absent. Dates are in microseconds: 1,735,689,600 s become
    // 1,735,689,600,000,000.
    EXPECT_EQ(ArticlePrefetchOrder::articleDate({.publishedAt = u""_s, .createdAt = u"2025-01-01T00:00:00Z"_s}), 0);
    EXPECT_EQ(ArticlePrefetchOrder::articleDate({.createdAt = u"2025-01-01T00:00:00Z"_s}), 1'735'689'600'000'000);
    EXPECT_EQ(ArticlePrefetchOrder::articleDate({.publishedAt = u"soon"_s}), 0);
}

// Gives eight candidates, of which five are requested and two stored. Fresh, finished and expired
// entries are passed over before any request; a reply without content, a failed one and one that
// is too slow are requested but not counted.
TEST_F(ArticleOfflineCacheTest, PrefetchPassesOverFreshAndFinishedCopiesAndFailedDetails)
{
    const auto service = makeService();
    const qint64 now = clock.nowUtcMs();
    // A copy of 17 hours is still fresh and one of 19 hours is not. The fresh entry holds its flag
    // and time as text, which must be read like the real types. The empty entry is new but has no
    // content, so its age does not save it from being fetched.
    storeIndex({
        {"fresh", {{"hasContent", "TRUE"}, {"cachedAtUtcMs", QString::number(now - 17 * kHourMs)}}},
        {"stale", {{"hasContent", true}, {"cachedAtUtcMs", now - 19 * kHourMs}}},
        {"finished", {{"lastReadPercent", 96}}},
        {"expired", {{"completedAtUtcMs", now - 4 * kDayMs}}},
        {"empty", {{"hasContent", false}, {"cachedAtUtcMs", now}}},
    });
    // The cleanup is not due, so the prefetch meets the expired copy itself.
    runTask(clock, preferences->setInt(ArticleOfflineCache::kCleanupLastRunKey, now));
    answerDetails({u"stale"_s, u"empty"_s});
    fake.answer("GET", u"/api/Articles/bare"_s, FakeHttpAnswer::json(detailReply(u"bare"_s, false)));
    fake.answer("GET", u"/api/Articles/broken"_s, FakeHttpAnswer::json("{}", 500));
    // The held reply does not arrive by itself, so this request can end only through
    // detailTimeout.
    FakeHttpAnswer slow = FakeHttpAnswer::json(detailReply(u"slow"_s));
    slow.held = true;
    fake.answer("GET", u"/api/Articles/slow"_s, slow);
    QList<ArticleModel> seeds;
    for (const QString &id :
        {u"fresh"_s, u"stale"_s, u"finished"_s, u"expired"_s, u"empty"_s, u"bare"_s, u"broken"_s, u"slow"_s})
        seeds << article(id);
    // The seeds have no dates, so the recommendation fixes the order in which the details are
    // requested.
    ArticlePrefetchOptions options {.recommendedArticleIds
        = {u"fresh"_s, u"stale"_s, u"finished"_s, u"expired"_s, u"empty"_s, u"bare"_s, u"broken"_s, u"slow"_s},
        .discoverAdditional = false,
        .detailTimeout = 5s};

    EXPECT_EQ(runTask(clock, service->prefetchNewArticlesInBackground(10, seeds, 20, options)), 2);
    EXPECT_EQ(detailRequests(), (QStringList {u"stale"_s, u"empty"_s, u"bare"_s, u"broken"_s, u"slow"_s}));
    EXPECT_TRUE(entry("expired").contains("evictedAtUtcMs")); // evicted on the way, and not fetched again
    EXPECT_EQ(thumbnails.deleted, QStringList {u"expired"_s});
    EXPECT_EQ(clock.nowUtcMs(), now + 5000); // the held detail was given up after its limit
}

// Uses two services over the same preferences to show that the guard is shared between instances.
// Forced cleanups are used so that the six-hour interval cannot explain a 0.
TEST_F(ArticleOfflineCacheTest, OneCleanupAndOnePrefetchRunAtATimeInTheProcess)
{
    const auto first = makeService();
    const auto second = makeService();
    storeIndex({{"x", {{"expireAfterUtcMs", clock.nowUtcMs()}}}, {"y", {{"expireAfterUtcMs", clock.nowUtcMs()}}}});
    // Keeps the first cleanup suspended at a thumbnail while the second service asks for its own.
    thumbnails.pause = 1s;
    // A QCoro task starts running when it is called, so the cleanup is already under way before it
    // is awaited below.
    QCoro::Task<int> cleaning = first->cleanupExpiredOfflineArticles(ArticleCacheCleanup::Forced);
    EXPECT_EQ(runTask(clock, second->cleanupExpiredOfflineArticles(ArticleCacheCleanup::Forced)), 0);
    EXPECT_EQ(runTask(clock, std::move(cleaning)), 2);
    // A new expired entry shows that the guard is released once the first cleanup has ended.
    storeIndex({{"z", {{"expireAfterUtcMs", clock.nowUtcMs()}}}});
    EXPECT_EQ(runTask(clock, second->cleanupExpiredOfflineArticles(ArticleCacheCleanup::Forced)), 1);

    FakeHttpAnswer held = FakeHttpAnswer::json(R"([{"id":"n1"}])");
    held.held = true;
    fake.answer("GET", u"/api/Articles"_s, held);
    answerDetails({u"n1"_s});
    QCoro::Task<int> prefetching = first->prefetchNewArticlesInBackground(5, {}, 20);
    // Lets the list request reach the fake client; the prefetch must be waiting there before the
    // second one is tried.
    runPendingEvents();
    ASSERT_EQ(fake.heldCount(), 1);
    EXPECT_EQ(runTask(clock, second->prefetchNewArticlesInBackground(5, {}, 20)), 0);
    EXPECT_EQ(fake.requests().size(), 1u);
    fake.releaseHeld();
    EXPECT_EQ(runTask(clock, std::move(prefetching)), 1);
}

// The entries share one JSON text, so a call that reads it before another call's write and stores
// it afterwards would lose that other entry. Six overlapping calls on four ids must leave four
// complete entries.
TEST_F(ArticleOfflineCacheTest, CopiesAndProgressWrittenSideBySideLoseNoEntry)
{
    // A store of its own, separate from the fixture's preferences. That is why the result is
    // parsed from it directly below and not through index().
    const auto slowStore = std::make_shared<SlowStore>(clock);
    const auto service = makeService(slowStore);
    // Started together, none awaited before the next starts: each waits on the slow store in between.
    std::vector<QCoro::Task<>> calls;
    calls.push_back(service->cacheArticleLocally(article(u"a"_s)));
    calls.push_back(service->updateOfflineReadProgress(u"b"_s, 40));
    calls.push_back(service->cacheArticleLocally(article(u"c"_s)));
    calls.push_back(service->updateOfflineReadProgress(u"a"_s, 97));
    calls.push_back(service->cacheArticleLocally(article(u"b"_s)));
    calls.push_back(service->updateOfflineReadProgress(u"d"_s, 5));
    for (QCoro::Task<> &call : calls)
        runTask(clock, std::move(call));
    // Nothing is evicted: article a was completed at 97 % just now, and its three days have barely
    // begun.
    EXPECT_EQ(runTask(clock, service->cleanupExpiredOfflineArticles(ArticleCacheCleanup::Forced)), 0);

    const ordered_json written
        = ordered_json::parse(slowStore->getString(ArticleOfflineCache::kIndexKey)->toStdString());
    EXPECT_EQ(written.size(), 4u);
    EXPECT_TRUE(written["a"].contains("cachedAtUtcMs"));
    EXPECT_EQ(written["a"]["lastReadPercent"], 97);
    // Progress for b was started before its copy, and storing the copy must keep it. Reading
    // starts over only where a tombstone is lifted.
    EXPECT_EQ(written["b"]["lastReadPercent"], 40);
    EXPECT_EQ(written["b"]["hasContent"], true);
    EXPECT_TRUE(written["c"].contains("cachedAtUtcMs"));
    EXPECT_EQ(written["d"]["lastReadPercent"], 5);
}

} // namespace
