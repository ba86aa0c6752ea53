#include "app/models/recommendations/recommendation_format_error.h"
#include "app/services/recommendations/recommendation_feed_reader.h"
#include "app/utils/text/fnv.h"
#include "tests/app/services/recommendations/recommendation_stand_in.h"
#include "tests/support/qstring_printer.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Spelled out instead of computed, so that a change to the prefix or the hash fails a test. Such a
// change would leave feeds already cached under the old key unread.
const QString kUserFeedKey = u"recommendations.feed.v2.2f6b7b82"_s; // the subject user:42

// Flattens a feed to "type:id" strings, in feed order and with blanks in ids kept. No feed and a
// feed without items both give an empty list, so a test that must tell them apart asserts the
// optional first.
QStringList feedIds(const std::optional<RecommendationFeedResult> &feed)
{
    QStringList ids;
    if (feed) {
        for (const RecommendationFeedItem &item : feed->items)
            ids << item.contentType + u':' + item.contentId;
    }
    return ids;
}

class RecommendationFeeds : public RecommendationStandIn {
protected:
    // Signs in as user 42 for a day; the feed cache is then kUserFeedKey.
    void signInAs42()
    {
        signInForADay();
        // The session token itself carries the subject "7", yet the feed is cached for user 42:
        // the id in user_data takes precedence. Without this line the feed would not land under
        // kUserFeedKey.
        runTask(clock, preferences->setString(u"user_data"_s, uR"({"id":"42"})"_s));
    }
    void storeCachedFeed(const QString &text) { runTask(clock, preferences->setString(kUserFeedKey, text)); }
    std::optional<QString> cachedFeed() const { return preferences->getString(kUserFeedKey); }
};

TEST_F(RecommendationFeeds, TheCacheKeyIsTheSubjectsFnvHash)
{
    EXPECT_EQ(RecommendationService::feedCacheKey(u"user:42"_s), kUserFeedKey);
}

TEST_F(RecommendationFeeds, TheRequestedCountIsClampedAndRepliesAreReadInEveryShape)
{
    signInAs42();
    // The replies also cover lenient reading. "Book" is lowercased and "songs" becomes "song", the
    // number 7 becomes the id "7", capitalised keys are accepted, and the blanks around " b1 "
    // stay. An unknown type in a bare list keeps its entry with an empty type, hence ":p1", while
    // the same entry inside an "items" envelope is dropped.
    const struct {
        const char *name;
        int take;
        QByteArray reply;
        QStringList items;
    } rows[] = {
        {"nestedUnderData", 3, R"({"data":{"items":[{"contentType":"Book","contentId":" b1 "}]}})", {u"book: b1 "_s}},
        {"bareListKeepsUnknownTypes", 100,
            R"([{"contentType":"podcast","contentId":"p1"},{"ContentType":"songs","ContentId":7}])",
            {u":p1"_s, u"song:7"_s}},
        {"envelopeDropsUnknownTypes", 36,
            R"({"items":[{"contentType":"podcast","contentId":"p1"},{"contentType":"article","contentId":"a1"}]})",
            {u"article:a1"_s}},
    };
    // Each good reply overwrites the cache, so the row with the article has to stay last for the
    // cache check after the loop to hold.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Forgets the previous row's request, so that the count of one below belongs to this row
        // alone.
        standIn.clearRequests();
        standIn.route("GET", kFeed, StandInAnswer::json(row.reply));
        EXPECT_EQ(feedIds(run(service->fetchFeed(row.take))), row.items);
        ASSERT_EQ(standIn.requests("GET", kFeed).size(), 1u);
        // The limits are 6 and 60: a take of 3 is sent as 6, 100 is sent as 60, and 36 goes out
        // unchanged.
        EXPECT_EQ(
            standIn.requests("GET", kFeed).front().queryValue(u"take"_s), QString::number(std::clamp(row.take, 6, 60)));
    }
    EXPECT_EQ(RecommendationService::feedCacheKey(u"user:42"_s), kUserFeedKey);
    EXPECT_TRUE(cachedFeed()->contains(u"\"article\""_s)); // the last good reply is cached
}

TEST_F(RecommendationFeeds, RepliesWithoutUsableItemsAndFailuresGiveTheCachedFeed)
{
    signInAs42();
    // The id lists show when a stored list is kept and when it is rebuilt. The book list holds
    // just a blank and a null, so it counts as empty and is refilled with b1 and b2. The course
    // list has a usable c9, so it stays, without its repeat, although the items name c1. The empty
    // media list receives c1, because a course counts as media too. The last item has a blank id
    // and is dropped.
    const QString cached
        = uR"({"updatedAt":"2024-12-31T00:00:00.000Z","recommendedArticleIds":[],"recommendedBookIds":[" ",null],)"
          uR"("recommendedCourseIds":["c9","c9"],"recommendedMediaIds":[],)"
          uR"("items":[{"contentType":"book","contentId":"b1"},{"contentType":"book","contentId":"b2"},)"
          uR"({"contentType":"course","contentId":"c1"},{"contentType":"x","contentId":" "}]})"_s;
    storeCachedFeed(cached);
    // Each answer is unusable for its own reason: an empty "items" wins over the filled "data"
    // beside it, a blank id is no id, one malformed "categories" spoils the whole reply, HTML is
    // not JSON, and status 500 outweighs a well-formed body. None of the ids in these replies may
    // show up in the result.
    const struct {
        const char *name;
        StandInAnswer answer;
    } rows[] = {
        {"emptyItemsBesideFullData",
            StandInAnswer::json(R"({"items":[],"data":[{"contentType":"book","contentId":"n1"}]})")},
        {"itemsWithoutIds", StandInAnswer::json(R"({"items":[{"contentType":"book","contentId":" "}]})")},
        {"categoriesNotAList",
            StandInAnswer::json(R"({"items":[{"contentType":"article","contentId":"a","categories":"x"}]})")},
        {"html", StandInAnswer::text("<html>Bad gateway</html>")},
        {"serverError", StandInAnswer::json(R"({"items":[{"contentType":"book","contentId":"n1"}]})", 500)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        standIn.route("GET", kFeed, row.answer);
        const std::optional<RecommendationFeedResult> feed = run(service->fetchFeed(36));
        ASSERT_TRUE(feed);
        EXPECT_EQ(feedIds(feed), (QStringList {u"book:b1"_s, u"book:b2"_s, u"course:c1"_s}));
        EXPECT_EQ(feed->recommendedBookIds, (QStringList {u"b1"_s, u"b2"_s})); // rebuilt from the items
        EXPECT_EQ(feed->recommendedCourseIds, QStringList {u"c9"_s});
        EXPECT_EQ(feed->recommendedMediaIds, QStringList {u"c1"_s});
        EXPECT_EQ(cachedFeed(), cached); // left as it was
    }
}

TEST_F(RecommendationFeeds, AGoodReplyIsCachedAndStartsTheReplay)
{
    signInAs42();
    // The queue is filled before the fetch because a successful feed reply is what triggers
    // sending the stored events.
    storeQueue({uR"({"eventType":"open","contentType":"book","contentId":"q"})"_s});
    standIn.route("POST", kEvents, StandInAnswer::json("{}"));
    standIn.route("GET", kFeed,
        StandInAnswer::json(R"({"items":[{"contentType":"course","contentId":"c1","title":"T","readingTimeMin":"12"},)"
                            R"({"contentType":"article","contentId":"a1","categoryName":"Тарих"}]})"));
    const std::optional<RecommendationFeedResult> feed = run(service->fetchFeed(36));
    // The replay can outlast the fetch that started it, so it has to finish before the queue is
    // checked for emptiness.
    finishReplay();
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->recommendedCourseIds, QStringList {u"c1"_s});
    EXPECT_EQ(feed->recommendedMediaIds, QStringList {u"c1"_s});
    // Two items came back, but the course is left out of the article models.
    EXPECT_EQ(feed->articleItemsAsModels().size(), 1);
    EXPECT_TRUE(queued().isEmpty());
    const ordered_json stored = ordered_json::parse(cachedFeed()->toStdString());
    // The stamp is the fake clock's start time, since nothing in this test advances it.
    EXPECT_EQ(stored["updatedAt"], "2025-01-01T00:00:00.000Z");
    // Comparing the dumped text pins the key order as well as the values. Fields missing from the
    // reply are written as null, missing categories as an empty list, and the reading time "12" is
    // stored as a number.
    EXPECT_EQ(stored["items"][0].dump(),
        R"({"contentType":"course","contentId":"c1","title":"T","summary":null,"imageUrl":null,"author":null,)"
        R"("categoryId":null,"categoryName":null,"articleType":null,"categories":[],"language":null,)"
        R"("difficulty":null,"intent":null,"format":null,"readingTimeMin":12})");
}

TEST_F(RecommendationFeeds, ATokenWithoutASubjectEntersTheCacheKeyOnlyAsItsHash)
{
    // This text has no subject to read and no user_data is stored, so the token itself is what
    // gets hashed, without a "user:" prefix.
    runTask(clock, tokens.writeToken(u"opaque-token"_s));
    standIn.route("GET", kFeed, StandInAnswer::json(R"([{"contentType":"book","contentId":"b1"}])"));
    ASSERT_EQ(feedIds(run(service->fetchFeed(36))), QStringList {u"book:b1"_s});
    const QString key = RecommendationService::feedCacheKey(u"opaque-token"_s);
    EXPECT_TRUE(preferences->getString(key));
    // Searches keys and values alike, so a token leaking into the cached text would fail here too.
    for (const QString &stored : preferences->getKeys()) {
        EXPECT_FALSE(stored.contains(u"opaque"_s));
        EXPECT_FALSE(preferences->getString(stored).value_or(QString()).contains(u"opaque"_s)) << stored.toStdString();
    }
}

TEST_F(RecommendationFeeds, TheDailyFeedFetchesOncePerThreeHourSlot)
{
    signInAs42();
    standIn.route("GET", kFeed, StandInAnswer::json(R"([{"contentType":"book","contentId":"b1"}])"));
    ASSERT_EQ(feedIds(run(service->fetchDailyFeed())), QStringList {u"book:b1"_s});
    ASSERT_EQ(standIn.requests("GET", kFeed).size(), 1u);
    EXPECT_EQ(standIn.requests("GET", kFeed).front().queryValue(u"take"_s), u"36"_s);

    // The route changes before the second call, so a request sent too early would show up as b2 as
    // well as in the count.
    standIn.route("GET", kFeed, StandInAnswer::json(R"([{"contentType":"book","contentId":"b2"}])"));
    // The clock starts at midnight UTC, so this reaches 02:59, still in the first slot. It is also
    // far past the five seconds for which an ended fetch is shared, so the answer has to come from
    // the cache. One more minute reaches 03:00 and a new request.
    clock.advance(2h + 59min);
    EXPECT_EQ(feedIds(run(service->fetchDailyFeed())), QStringList {u"book:b1"_s}); // the cache, still fresh
    EXPECT_EQ(standIn.requests("GET", kFeed).size(), 1u);
    clock.advance(1min);
    EXPECT_EQ(feedIds(run(service->fetchDailyFeed())), QStringList {u"book:b2"_s});
    EXPECT_EQ(standIn.requests("GET", kFeed).size(), 2u);
}

TEST_F(RecommendationFeeds, CallersOfOneSlotShareTheRunningFetchUntilFiveSecondsAfterItEnds)
{
    signInAs42();
    StandInAnswer held = StandInAnswer::json(R"([{"contentType":"book","contentId":"b1"}])");
    // The gate holds the answer back until the request has reached the server, so the fetch is
    // still running when the second caller arrives.
    held.gate = std::make_shared<StandInGate>();
    standIn.route("GET", kFeed, held);
    QObject context;
    // The raw pointer stays valid because held keeps the gate alive until the test ends.
    held.gate->whenReached(&context, [gate = held.gate.get()] { gate->open(); });
    const auto both = [](RecommendationService &recommendations) -> QCoro::Task<QStringList> {
        // A QCoro task starts running when it is called, so creating both before awaiting either
        // makes them overlap. Awaiting the first one straight away would test the cache or the
        // linger instead.
        QCoro::Task<std::optional<RecommendationFeedResult>> first = recommendations.fetchDailyFeed();
        QCoro::Task<std::optional<RecommendationFeedResult>> second = recommendations.fetchDailyFeed();
        const std::optional<RecommendationFeedResult> a = co_await std::move(first);
        const std::optional<RecommendationFeedResult> b = co_await std::move(second);
        co_return feedIds(a) + feedIds(b);
    };
    EXPECT_EQ(run(both(*service)), (QStringList {u"book:b1"_s, u"book:b1"_s}));
    EXPECT_EQ(standIn.requests("GET", kFeed).size(), 1u);

    // Within the linger a caller shares the ended fetch even with the cache gone; after it, a new fetch runs.
    runTask(clock, preferences->remove(kUserFeedKey));
    clock.advance(4s);
    EXPECT_EQ(feedIds(run(service->fetchDailyFeed())), QStringList {u"book:b1"_s});
    EXPECT_EQ(standIn.requests("GET", kFeed).size(), 1u);
    // With the cache gone, sharing is the one thing that can spare a request. At 4 s the ended
    // fetch is still shared; 1 s more makes 5 s, and the count rises to two.
    runTask(clock, preferences->remove(kUserFeedKey));
    clock.advance(1s);
    run(service->fetchDailyFeed());
    EXPECT_EQ(standIn.requests("GET", kFeed).size(), 2u);
}

TEST_F(RecommendationFeeds, NextToReadSkipsTheSourceAndRepeatsKeepsThreeAndFallsBackToItsCache)
{
    signInAs42();
    const QString path = u"/api/recommendations/next-to-read/article/a 1"_s; // as the server decodes it
    // Of the eight steps, "a 1" is the source itself, b1 is a book, " n1 " repeats n1 once
    // trimmed, and "x" is no object. That leaves n1 to n4, and the limit of three cuts off n4. The
    // key "Item" is accepted like "item".
    standIn.route("GET", path,
        StandInAnswer::json(R"({"steps":[{"item":{"contentType":"article","contentId":"a 1"}},)"
                            R"({"Item":{"contentType":"article","contentId":"n1","title":"Бір"}},)"
                            R"({"item":{"contentType":"book","contentId":"b1"}},)"
                            R"({"item":{"contentType":"article","contentId":" n1 "}},"x",)"
                            R"({"item":{"contentType":"article","contentId":"n2"}},)"
                            R"({"item":{"contentType":"article","contentId":"n3"}},)"
                            R"({"item":{"contentType":"article","contentId":"n4"}}]})"));
    const auto ids = [](const QList<ArticleModel> &articles) {
        QStringList list;
        for (const ArticleModel &article : articles)
            list << article.id;
        return list;
    };
    const QStringList expected {u"n1"_s, u"n2"_s, u"n3"_s};
    // The id is trimmed before it enters the path and before it is compared with the steps;
    // otherwise this route would not match.
    EXPECT_EQ(ids(run(service->fetchNextToReadArticles(u" a 1 "_s))), expected);
    EXPECT_EQ(run(service->fetchNextToReadArticles(u" a 1 "_s)).value(0).title, u"Бір"_s);
    EXPECT_EQ(standIn.requests("GET", path).back().headers.value("Authorization"), "Bearer " + storedToken().toUtf8());

    // The refused request falls back to the list cached for the same source. A different source
    // finds no such list and gives an empty result, as does a blank id.
    standIn.route("GET", path, StandInAnswer::json("{}", 401));
    EXPECT_EQ(ids(run(service->fetchNextToReadArticles(u"a 1"_s))), expected);
    EXPECT_EQ(standIn.requests("POST", u"/api/Auth/refresh-token"_s).size(), 0u); // a 401 is not repeated
    EXPECT_TRUE(run(service->fetchNextToReadArticles(u"other"_s)).isEmpty());
    EXPECT_TRUE(run(service->fetchNextToReadArticles(u" "_s)).isEmpty());
}

TEST(RecommendationRanking, RecommendedRecordsComeFirstEachOnce)
{
    const auto articles = [](std::initializer_list<QString> ids) {
        QList<ArticleModel> list;
        for (const QString &id : ids)
            list << ArticleModel {.id = id, .title = id};
        return list;
    };
    const auto idsOf = [](const auto &records, auto idOf) {
        QStringList ids;
        for (const auto &record : records)
            ids << idOf(record);
        return ids;
    };
    const auto articleId = [](const ArticleModel &article) { return article.id; };
    // The recommended order decides: c comes first, x matches no record and is passed over, " a "
    // matches a after trimming, and the unmentioned b follows.
    EXPECT_EQ(idsOf(RecommendationService::rankArticlesByRecommendationIds(
                        articles({u"a"_s, u"b"_s, u"c"_s}), {u"c"_s, u"x"_s, u" a "_s}),
                  articleId),
        (QStringList {u"c"_s, u"a"_s, u"b"_s}));
    // Ids are compared trimmed, so these two are one article and the earlier record wins. This
    // holds for articles even with no recommended ids.
    const QList<ArticleModel> twins {
        ArticleModel {.id = u" a"_s, .title = u"first"_s}, ArticleModel {.id = u"a"_s, .title = u"second"_s}};
    const QList<ArticleModel> ranked = RecommendationService::rankArticlesByRecommendationIds(twins, {});
    ASSERT_EQ(ranked.size(), 1);
    EXPECT_EQ(ranked.front().title, u"first"_s);

    // Books differ from articles here: without recommended ids the list comes back untouched,
    // repeats and empty id included. With ids, the repeat and the record without an id drop out,
    // leaving one of three.
    const QList<BookModel> books {BookModel {.id = u"b"_s, .title = u"1"_s}, BookModel {.id = u"b"_s, .title = u"2"_s},
        BookModel {.id = u""_s, .title = u"3"_s}};
    EXPECT_EQ(RecommendationService::rankBooksByRecommendationIds(books, {}), books);
    EXPECT_EQ(RecommendationService::rankBooksByRecommendationIds(books, {u"b"_s}).size(), 1);
    const QList<RecommendedCourse> courses {{.courseId = u"1"_s}, {.courseId = u"2"_s}};
    EXPECT_EQ(idsOf(RecommendationService::rankCoursesByRecommendationIds(courses, {u"2"_s}),
                  [](const RecommendedCourse &course) { return course.courseId; }),
        (QStringList {u"2"_s, u"1"_s}));
}

TEST(RecommendationFeedItem, ReadsLenientlyAndWritesItsFifteenFields)
{
    // A null "summary" gives way to "Summary", "series" fills in for the missing category name,
    // 7.9 minutes is cut to 7, and the text among the categories is skipped.
    const RecommendationFeedItem item = RecommendationFeedItem::fromJson(ordered_json::parse(
        R"({"ContentType":" ARTICLE ","contentId":42,"Title":"T","series":"S","readingTimeMin":7.9,)"
        R"("categories":[{"id":1,"name":"N"},"skip"],"summary":null,"Summary":"Қысқа","imageUrl":"/p.png"})"));
    EXPECT_EQ(item.contentType, u"article"_s);
    EXPECT_EQ(item.contentId, u"42"_s);
    EXPECT_EQ(item.categoryName, u"S"_s);
    EXPECT_EQ(item.summary, u"Қысқа"_s);
    EXPECT_EQ(item.readingTimeMin, 7);
    ASSERT_EQ(item.categories.size(), 1);
    EXPECT_TRUE(item.hasArticleFamilySignals());
    EXPECT_FALSE(item.isMedia());
    const ArticleModel article = item.toArticleModel();
    EXPECT_EQ(article.thumbnailUrl, u"/p.png"_s);
    EXPECT_EQ(article.coverImageUrl, u"/p.png"_s);
    EXPECT_TRUE(article.isActive);
    EXPECT_EQ(RecommendationFeedItem::fromJson(item.toJson()), item);
    // A wrong entry inside the categories list is skipped, but categories that are not a list at
    // all reject the item.
    EXPECT_THROW(
        RecommendationFeedItem::fromJson(ordered_json::parse(R"({"categories":{}})")), RecommendationFormatError);
    // Text must hold a whole number: "12" is read as 12 in the caching test, while "2.5" gives no
    // value, unlike the JSON number 7.9.
    EXPECT_EQ(RecommendationFeedItem::fromJson(ordered_json::parse(R"({"readingTimeMin":"2.5"})")).readingTimeMin,
        std::nullopt);
}

} // namespace
