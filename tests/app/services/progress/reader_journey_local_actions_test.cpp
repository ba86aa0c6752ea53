/*
 * Exercises what the reader journey keeps on the device: recent actions on articles, liked and
 * saved lists, and flags for liked, saved and read. A flag decides whether an article counts as
 * liked or saved; the lists and the action memories only supply title, time and percentage. Cases
 * act through the service or seed the store directly with old or damaged entries, then check the
 * stored text, the loaded result and the number of change events. Operations started together have
 * to run in turn, since they rewrite whole lists.
 */
#include "app/services/progress/reader_journey_service.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_kv_store.h"
#include "tests/support/session_stand_in.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The local side over a scratch store that can refuse writes; the network is a fake that must stay unused.
class ReaderJourneyLocal : public testing::Test, public SessionStandIn {
protected:
    // Members are built in declaration order: the HTTP fake and the store come before the services
    // that use them. The subscription is declared last, so it is destroyed first, while the
    // service and the counter still exist.
    ReaderJourneyLocal()
        : user(userServiceOver(http))
        , service(ReaderJourneyService::Context {{api, region, deviceIds, clock}, store, &tokens}, *user,
              chainOver(std::make_unique<SharedHttpClient>(http)))
        , m_listening(service.localActionsChanged().listen([this](const std::monostate &) { ++changes; }))
    {
    }
    // Runs after every case of this fixture, so a local operation that reached for the network
    // fails the case that caused it.
    ~ReaderJourneyLocal() override { EXPECT_TRUE(http.requests().empty()); }

    // Pending events are delivered before returning, so the change counter is up to date when a
    // case reads it.
    template<typename T>
    T run(QCoro::Task<T> task)
    {
        // A void task has no result to hold over the event delivery, hence the two branches.
        if constexpr (std::is_void_v<T>) {
            runTask(clock, std::move(task));
            runPendingEvents();
        } else {
            T value = runTask(clock, std::move(task));
            runPendingEvents();
            return value;
        }
    }

    // Writes past the service, so seeding raises no change event and can hold text the service
    // would not produce.
    void storeList(const QString &key, const QStringList &elements)
    {
        runTask(clock, store->setStringList(key, elements));
    }
    void storeFlag(const QString &key, bool value) { runTask(clock, store->setBool(key, value)); }
    QStringList storedList(const QString &key) const { return store->getStringList(key).value_or(QStringList()); }
    QStringList memoryIds() const
    {
        QStringList ids;
        // The parse result is used unchecked, so this helper suits only lists whose elements are
        // all valid JSON.
        for (const QString &element : storedList(ReaderJourneyService::kMemoriesKey))
            ids << json::string(*json::parse(element.toStdString()), "articleId");
        return ids;
    }

    FakeHttpClient http;
    std::shared_ptr<ScriptedKvStore> store = std::make_shared<ScriptedKvStore>();
    std::unique_ptr<UserService> user;
    ReaderJourneyService service;
    int changes = 0;

private:
    Subscription m_listening;
};

// The id is inserted as it is, spaces included, so a case can build ids that need trimming. The
// title is "T " followed by the id, which shows later which memory a title came from.
QString memoryText(const char *id, const char *action, const char *at, const char *metadata = "{}")
{
    return QString::fromStdString(std::string(R"({"articleId":")") + id + R"(","action":")" + action
        + R"(","articleTitle":"T )" + id + R"(","happenedAtUtc":")" + at + R"(","metadata":)" + metadata + "}");
}

template<typename Entry>
QStringList articleIdsOf(const QList<Entry> &entries)
{
    QStringList ids;
    for (const Entry &entry : entries)
        ids << entry.articleId;
    return ids;
}

TEST_F(ReaderJourneyLocal, AnActionBecomesTheArticlesOnlyMemoryAtTheFront)
{
    // Of these six elements the blank one, the unparsable one and both memories of a1 go. The id "
    // a1 " is matched after trimming; otherwise the article would appear twice.
    storeList(ReaderJourneyService::kMemoriesKey,
        {memoryText("b", "like", "2024-12-01T00:00:00Z"), u"  "_s, memoryText(" a1 ", "like", "2024-11-01T00:00:00Z"),
            u"not json"_s, u"[1]"_s, memoryText("a1", "save", "2024-10-01T00:00:00Z")});
    run(service.recordLocalAction(
        u" OPEN "_s, u" a1 "_s, u" Абай "_s, ordered_json {{"readPercent", 40}}, u" profile_liked_dislike "_s));
    const QStringList stored = storedList(ReaderJourneyService::kMemoriesKey);
    ASSERT_EQ(stored.size(), 3);
    // Comparing the whole text fixes the key order, the trimmed and lower-cased action and the
    // milliseconds of the fake clock's time.
    EXPECT_EQ(stored[0],
        uR"({"articleId":"a1","action":"open","articleTitle":"Абай","reason":"profile_liked_dislike",)"
        uR"("happenedAtUtc":"2025-01-01T00:00:00.000Z","metadata":{"readPercent":40}})"_s);
    EXPECT_EQ(stored[1], memoryText("b", "like", "2024-12-01T00:00:00Z"));
    EXPECT_EQ(stored[2], u"[1]"_s); // not an object: not this operation's to drop
    EXPECT_EQ(changes, 1);

    // A blank title is replaced by the default one and a blank reason is stored as null, while
    // missing metadata leaves its key out altogether.
    run(service.recordLocalAction(u"share"_s, u"c"_s, u"  "_s, std::nullopt, u" "_s));
    EXPECT_EQ(storedList(ReaderJourneyService::kMemoriesKey).at(0),
        uR"({"articleId":"c","action":"share","articleTitle":"Мақала","reason":null,)"
        uR"("happenedAtUtc":"2025-01-01T00:00:00.000Z"})"_s);

    // Without an action or an article there is nothing to remember, and no event.
    run(service.recordLocalAction(u" "_s, u"c"_s));
    run(service.recordLocalAction(u"open"_s, u" "_s));
    EXPECT_EQ(changes, 2);
}

TEST_F(ReaderJourneyLocal, MemoriesKeepTheNewest120)
{
    // This makes 121 actions, a0 to a120, one more than is kept, so exactly the oldest one, a0,
    // must fall off the end.
    for (int i = 0; i <= 120; ++i) {
        run(service.recordLocalAction(u"open"_s, u"a"_s + QString::number(i)));
        clock.advance(1s);
    }
    const QStringList ids = memoryIds();
    ASSERT_EQ(ids.size(), 120);
    EXPECT_EQ(ids.front(), u"a120"_s);
    EXPECT_EQ(ids.back(), u"a1"_s);
}

TEST_F(ReaderJourneyLocal, OverlappingOperationsEachSeeTheOthersChange)
{
    // Both operations are started before either is waited for. If they read the list at the same
    // time, the later write would erase the other's memory; run in turn, b is put in front of a.
    QCoro::Task<> first = service.recordLocalAction(u"open"_s, u"a"_s);
    QCoro::Task<> second = service.recordLocalAction(u"open"_s, u"b"_s);
    run(std::move(first));
    run(std::move(second));
    EXPECT_EQ(memoryIds(), (QStringList {u"b"_s, u"a"_s}));
}

TEST_F(ReaderJourneyLocal, UnlikingRemovesTheEntryAndTheFlagDecides)
{
    run(service.setArticleLikedLocal(u" a "_s, u"A"_s, true, {{"percent", 45.5}}));
    run(service.setArticleLikedLocal(u"b"_s, std::nullopt, true));
    EXPECT_EQ(store->getBool(ReaderJourneyService::kLikedFlagPrefix + u"a"_s), true);
    // Liked second, b stands in front, so a is at index 1. Its percentage is rounded from 45.5 to
    // 46, while the metadata keeps the exact number.
    EXPECT_EQ(storedList(ReaderJourneyService::kLikedListKey).at(1),
        uR"({"articleId":"a","articleTitle":"A","likedAtUtc":"2025-01-01T00:00:00.000Z","readPercent":46,)"
        uR"("metadata":{"percent":45.5}})"_s);
    EXPECT_EQ(changes, 4); // the flag and the list, twice

    run(service.setArticleLikedLocal(u"a"_s, u"A"_s, false));
    // Unliking stores false instead of removing the flag; that explicit false is what overrules a
    // leftover list entry below.
    EXPECT_EQ(store->getBool(ReaderJourneyService::kLikedFlagPrefix + u"a"_s), false);
    EXPECT_EQ(storedList(ReaderJourneyService::kLikedListKey).size(), 1);
    // Even an old entry still listed does not bring back an article whose flag is false.
    run(service.rememberLikedArticle(u"a"_s, u"A"_s, true));
    EXPECT_EQ(articleIdsOf(run(service.loadLikedArticles())), QStringList {u"b"_s});

    // Saving follows the same pattern as liking, so both the loaded result and the stored list
    // must be empty after the switch back.
    run(service.setArticleSavedLocal(u"s"_s, u"S"_s, true));
    EXPECT_EQ(articleIdsOf(run(service.loadSavedArticles())), QStringList {u"s"_s});
    run(service.setArticleSavedLocal(u"s"_s, u"S"_s, false));
    EXPECT_TRUE(run(service.loadSavedArticles()).isEmpty());
    EXPECT_TRUE(storedList(ReaderJourneyService::kSavedListKey).isEmpty());
}

TEST_F(ReaderJourneyLocal, AFlagWithoutAnEntryIsListedFromItsNewestMemory)
{
    // Article m has two memories and no list entry, so its title, time and percentage must come
    // from the newer one of 2 December.
    storeList(ReaderJourneyService::kMemoriesKey,
        {memoryText("m", "open", "2024-12-02T00:00:00Z", R"({"readPercent":70})"),
            memoryText("m", "like", "2024-12-01T00:00:00Z"), memoryText("e", "open", "2024-12-03T00:00:00Z")});
    // Entry e has a time but a blank title. The other two elements, an object without an id and
    // plain text, must not become articles.
    storeList(ReaderJourneyService::kLikedListKey,
        {uR"({"articleId":"e","articleTitle":" ","likedAtUtc":"2024-11-01T00:00:00Z"})"_s, u"{}"_s, u"x"_s});
    for (const char *id : {"m", "bare", "e"})
        storeFlag(ReaderJourneyService::kLikedFlagPrefix + QString::fromLatin1(id), true);
    // A flag counts only as a stored boolean: the text "true" does not make this a liked article.
    runTask(clock, store->setString(ReaderJourneyService::kLikedFlagPrefix + u"text"_s, u"true"_s));

    const QList<LikedArticleEntry> liked = run(service.loadLikedArticles());
    // The newest like comes first: m on 2 December, e on 1 November, and bare, known only by its
    // flag, last with time 0.
    EXPECT_EQ(articleIdsOf(liked), (QStringList {u"m"_s, u"e"_s, u"bare"_s}));
    ASSERT_EQ(liked.size(), 3);
    EXPECT_EQ(liked[0].articleTitle, u"T m"_s);
    EXPECT_EQ(json::formatIsoUtc(liked[0].likedAtUtcMicros), u"2024-12-02T00:00:00.000Z"_s);
    EXPECT_EQ(liked[0].readPercent, 70);
    EXPECT_EQ(liked[1].articleTitle, u"T e"_s); // the entry's blank title, from the memory
    // Only the title was borrowed: e keeps its own time of 1 November although its memory dates
    // from 3 December.
    EXPECT_EQ(json::formatIsoUtc(liked[1].likedAtUtcMicros), u"2024-11-01T00:00:00.000Z"_s);
    EXPECT_EQ(liked[2].articleTitle, u"Мақала"_s);
    EXPECT_EQ(liked[2].likedAtUtcMicros, 0);
    EXPECT_EQ(liked[2].metadata, std::nullopt);
}

TEST_F(ReaderJourneyLocal, LoadingGivesThe80MostRecentlyLiked)
{
    // 85 likes one minute apart leave 5 over the limit of 80, so a0 to a4 are missing from the
    // result and a5 is its last.
    for (int i = 0; i < 85; ++i) {
        run(service.setArticleLikedLocal(u"a"_s + QString::number(i), std::nullopt, true));
        clock.advance(1min);
    }
    const QStringList ids = articleIdsOf(run(service.loadLikedArticles()));
    ASSERT_EQ(ids.size(), 80);
    EXPECT_EQ(ids.front(), u"a84"_s);
    EXPECT_EQ(ids.back(), u"a5"_s);
}

TEST_F(ReaderJourneyLocal, ArticlesReadPast90PercentAreHiddenFromHome)
{
    // Any of three metadata keys may hold the percentage, and as text with spaces too. 91 and " 95
    // " hide their articles; 90.4 does not, nor does a memory without a percentage.
    storeList(ReaderJourneyService::kMemoriesKey,
        {memoryText(" m91 ", "open", "2024-12-01T00:00:00Z", R"({"readPercent":91})"),
            memoryText("m90", "open", "2024-12-01T00:00:00Z", R"({"progressPercent":90.4})"),
            memoryText("mText", "open", "2024-12-01T00:00:00Z", R"({"percent":" 95 "})"),
            memoryText("mNone", "open", "2024-12-01T00:00:00Z")});
    // A saved entry can carry the percentage itself, a liked one in its metadata; both sources add
    // to the ids found in the memories.
    storeList(ReaderJourneyService::kSavedListKey, {uR"({"articleId":"s","readPercent":100})"_s});
    storeList(ReaderJourneyService::kLikedListKey, {uR"({"articleId":"l","metadata":{"readPercent":"92"}})"_s});
    EXPECT_EQ(run(service.loadArticleIdsHiddenFromHome()), (QSet<QString> {u"m91"_s, u"mText"_s, u"s"_s, u"l"_s}));
}

TEST_F(ReaderJourneyLocal, TheSnapshotCountsTrueFlagsAndKeepsTheEightNewestArticles)
{
    QStringList memories;
    // The days run from 10 to 19 December, so a9 is the newest; with eight shown, a1 and a0 drop
    // out.
    for (int i = 0; i < 10; ++i) {
        memories << memoryText(
            qPrintable(u"a"_s + QString::number(i)), "open", qPrintable(u"2024-12-%1T00:00:00Z"_s.arg(10 + i)));
    }
    // An older second memory of a9 and one without an action are not shown.
    memories << memoryText("a9", "like", "2024-11-01T00:00:00Z") << memoryText("z", "", "2025-01-01T00:00:00Z");
    // Reversing puts the older "like" of a9 in front of its newer "open". The expected a9:open
    // therefore shows that time decides, not the place in the list.
    std::reverse(memories.begin(), memories.end());
    storeList(ReaderJourneyService::kMemoriesKey, memories);
    storeFlag(ReaderJourneyService::kLikedFlagPrefix + u"a"_s, true);
    storeFlag(ReaderJourneyService::kLikedFlagPrefix + u"b"_s, true);
    storeFlag(ReaderJourneyService::kLikedFlagPrefix + u"c"_s, false);
    storeFlag(ReaderJourneyService::kSavedFlagPrefix + u"a"_s, true);
    // Stored as text, this flag is left out, which keeps the saved count at 1.
    runTask(clock, store->setString(ReaderJourneyService::kSavedFlagPrefix + u"b"_s, u"true"_s));
    // Both calls name the same article once the id is trimmed, so they set one flag and the read
    // count is 1.
    run(service.markArticleRead(u" r "_s));
    run(service.markArticleRead(u"r"_s));

    const ArticleActionSnapshot snapshot = run(service.loadActionSnapshot());
    EXPECT_EQ(snapshot.likedCount, 2);
    EXPECT_EQ(snapshot.savedCount, 1);
    EXPECT_EQ(snapshot.readCount, 1);
    QStringList recent;
    for (const ArticleActionMemory &memory : snapshot.recent)
        recent << memory.articleId + u':' + memory.action;
    EXPECT_EQ(recent,
        (QStringList {u"a9:open"_s, u"a8:open"_s, u"a7:open"_s, u"a6:open"_s, u"a5:open"_s, u"a4:open"_s, u"a3:open"_s,
            u"a2:open"_s}));
}

TEST_F(ReaderJourneyLocal, EveryAcceptedChangeIsAnnouncedAndARefusedOneIsNot)
{
    run(service.markArticleRead(u"a"_s));
    // Marking an article that is already read is still an accepted write and is announced again.
    run(service.markArticleRead(u"a"_s));
    EXPECT_EQ(store->getBool(ReaderJourneyService::kReadFlagPrefix + u"a"_s), true);
    EXPECT_EQ(changes, 2);
    run(service.markArticleRead(u"  "_s));
    EXPECT_EQ(changes, 2);

    // Local actions do not throw on a refused write, unlike a failed save of a reading position:
    // run returns normally, and the missing event is the only sign.
    store->refuseWrites = true;
    run(service.markArticleRead(u"b"_s));
    run(service.recordLocalAction(u"open"_s, u"b"_s));
    run(service.setArticleSavedLocal(u"b"_s, u"B"_s, true));
    EXPECT_EQ(changes, 2);
    store->refuseWrites = false;
    EXPECT_TRUE(storedList(ReaderJourneyService::kMemoriesKey).isEmpty());
    // Nothing of the refused save or action may remain visible, in the counts or in the recent
    // list.
    const ArticleActionSnapshot snapshot = run(service.loadActionSnapshot());
    EXPECT_EQ(snapshot.savedCount, 0);
    EXPECT_TRUE(snapshot.recent.isEmpty());

    // A disposed service sends no more events.
    service.dispose();
    run(service.markArticleRead(u"c"_s));
    EXPECT_EQ(changes, 2);
}

} // namespace
