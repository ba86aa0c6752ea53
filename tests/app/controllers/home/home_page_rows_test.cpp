#include "app/controllers/home/home_article_feed.h"
#include "app/controllers/home/home_book_feed.h"
#include "app/controllers/home/home_media_summaries.h"
#include "app/controllers/home/home_offline_bundle.h"
#include "app/controllers/home/home_page_controller.h"
#include "app/controllers/home/home_recommendation_feed.h"
#include "app/controllers/navigation/destinations.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/home/home_background_queue.h"
#include "app/services/media/media_book_summary_service.h"
#include "tests/support/captured_debug_output.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace home_page_rows_test {
namespace {

ArticleModel article(const QString &id, int day, std::optional<QString> type = std::nullopt)
{
    ArticleModel a;
    a.id = id;
    a.title = id;
    a.createdAt = QString(u"2024-03-%1T08:00:00Z"_s).arg(day, 2, 10, QChar(u'0'));
    a.articleType = std::move(type);
    return a;
}

BookModel book(const QString &id, int day, std::optional<QString> localCover = std::nullopt)
{
    BookModel b;
    b.id = id;
    b.title = u"Кітап "_s + id;
    b.createdAt = QString(u"2024-05-%1T00:00:00Z"_s).arg(day, 2, 10, QChar(u'0'));
    b.localCoverPath = std::move(localCover);
    b.coverUrl = u"https://cdn.example/"_s + id + u".jpg"_s;
    return b;
}

template<typename T>
QStringList idsOf(const QList<T> &items)
{
    QStringList ids;
    for (const T &item : items)
        ids += item.id;
    return ids;
}

QStringList summaryIds(const QList<MediaBookSummary> &summaries)
{
    QStringList ids;
    for (const MediaBookSummary &summary : summaries)
        ids += summary.id();
    return ids;
}

struct RecordingDestinations : Destinations {
    QStringList opened;
    std::optional<BookshelfOpening> bookshelf;
    std::optional<UploadedMediaItem> played;
    QString playedLabel;
    QCoro::Task<> nothing() { co_return; }
    QCoro::Task<> openBookReader(BookModel) override { return nothing(); }
    QCoro::Task<> openBookDownload(BookModel) override { return nothing(); }
    QCoro::Task<> openSupportInbox() override { return nothing(); }
    QCoro::Task<> openSupportChat(std::optional<QString>) override { return nothing(); }
    QCoro::Task<> openArticleEditor() override { return nothing(); }
    QCoro::Task<> openBookshelf(BookshelfOpening opening) override
    {
        opened.append(u"bookshelf"_s);
        bookshelf = opening;
        return nothing();
    }
    QCoro::Task<> openArticle(ArticleModel) override { return nothing(); }
    QCoro::Task<> openSpecialArticles(QString, QList<ArticleModel>) override { return nothing(); }
    QCoro::Task<> openAuthorProfile(QString) override { return nothing(); }
    QCoro::Task<> openCourse(Course course, bool) override
    {
        opened.append(u"course:"_s + course.courseId);
        return nothing();
    }
    QCoro::Task<> openUpload(UploadedMediaItem upload, std::optional<QString>, QString label) override
    {
        opened.append(u"upload:"_s + upload.id);
        played = upload;
        playedLabel = label;
        return nothing();
    }
    QCoro::Task<> openMediaHub(MediaHubOpening) override
    {
        opened.append(u"hub"_s);
        return nothing();
    }
};

// The stored summaries first, then the fetched ones.
struct ScriptedSummaries : MediaBookSummaryService {
    QList<MediaBookSummary> cached;
    QList<MediaBookSummary> fresh;
    int loads = 0;
    QCoro::Task<QList<MediaBookSummary>> readCached() override
    {
        const QList<MediaBookSummary> answer = cached;
        co_return answer;
    }
    // Runs between the stored and the fetched list, as a fetch would.
    std::function<void()> betweenLists;
    bool stopped = false;
    QCoro::Task<> load(OnList onList) override
    {
        ++loads;
        if (!onList(cached))
            co_return;
        if (betweenLists)
            betweenLists();
        stopped = !onList(fresh);
    }
};

// A controller over scripted sources: a server that answers after a second (or never, or not at all), a stored
// home preview, covers and a recommendation feed.
class HomePageRowsTest : public testing::Test {
protected:
    // The scripted server's answers, hung ones included, wait on the fake clock: they end here, so no coroutine
    // outlives the test.
    ~HomePageRowsTest() override
    {
        if (controller)
            controller->dispose();
        for (int step = 0; step < 1000 && clock.advanceToNextTimer(); ++step) { }
    }
    QCoro::Task<QList<ArticleModel>> fetchArticles(int take, std::optional<QString> slug, std::optional<QString> type)
    {
        ++requests;
        co_await clock.delay(1s);
        if (generalHangs && !slug && !type)
            co_await clock.delay(1h);
        if (offline)
            throw std::runtime_error("no server");
        QList<ArticleModel> answer;
        if (slug)
            answer = {};
        else if (type == u"story"_s)
            answer = serverStories;
        else if (type)
            answer = {};
        else
            answer = (serverGeneral + serverStories).mid(0, take);
        co_return answer;
    }
    QCoro::Task<HomeSnapshotData> readPreview()
    {
        const HomeSnapshotData answer = snapshot;
        co_return answer;
    }
    QCoro::Task<QSet<QString>> hiddenIds()
    {
        const QSet<QString> answer = hidden;
        co_return answer;
    }
    QCoro::Task<QList<BookModel>> newestBooks()
    {
        ++requests;
        co_await clock.delay(1s);
        const QList<BookModel> answer = newest;
        co_return answer;
    }
    QCoro::Task<> cacheCover(BookModel book)
    {
        coverRequests.append(book.id);
        co_await clock.delay(100ms);
    }
    QCoro::Task<std::optional<QString>> coverPath(QString id)
    {
        const std::optional<QString> answer
            = failingCovers.contains(id) ? std::nullopt : std::optional<QString>(u"/covers/"_s + id + u".jpg"_s);
        co_return answer;
    }
    QCoro::Task<std::optional<RecommendationFeedResult>> dailyFeed()
    {
        co_await clock.delay(1s);
        const std::optional<RecommendationFeedResult> answer = feed;
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> country()
    {
        co_await clock.delay(1s);
        const std::optional<QString> answer = countryCode;
        co_return answer;
    }
    QCoro::Task<int> thumbnails(QList<ArticleModel> articles, int)
    {
        co_await clock.delay(1s);
        co_return int(articles.size());
    }
    QCoro::Task<> picture(QString) { co_await clock.delay(10ms); }
    QCoro::Task<bool> ask()
    {
        ++questions;
        co_await clock.delay(1s);
        co_return answerYes;
    }
    QCoro::Task<> trackCourse(RecommendedCourse course, QString type, QString source)
    {
        tracked.append(course.courseId + u"|"_s + type + u"|"_s + source);
        co_return;
    }
    QCoro::Task<> frame() { co_await clock.delay(16ms); }

    HomePageController::Dependencies dependencies()
    {
        HomePageController::Dependencies deps;
        deps.frameEnd = [this] { return frame(); };
        deps.destinations = &destinations;
        deps.listenLocalActions = [this](std::function<void()> onAction) {
            localAction = std::move(onAction);
            return Subscription();
        };
        HomePageController::Rows &rows = deps.rows;
        rows.fetchArticles = [this](int take, std::optional<QString> slug, std::optional<QString> type) {
            return fetchArticles(take, slug, type);
        };
        rows.loadHiddenArticleIds = [this] { return hiddenIds(); };
        rows.readHomePreview = [this] { return readPreview(); };
        rows.saveHomeSnapshot = [this](HomeSnapshotUpdate) { ++snapshotSaves; };
        rows.fetchNewestBooks = [this] { return newestBooks(); };
        rows.cacheCoverForBook = [this](BookModel b) { return cacheCover(b); };
        rows.localCoverPathForBook = [this](QString id) { return coverPath(id); };
        rows.fileExists = [](const QString &path) { return path.startsWith(u"/covers/"_s); };
        rows.fetchDailyFeed = [this] { return dailyFeed(); };
        rows.detectCountryCode = [this] { return country(); };
        rows.cacheMissingThumbnails = [this](QList<ArticleModel> a, int limit) { return thumbnails(a, limit); };
        rows.prefetchImage = [this](QString url) { return picture(url); };
        rows.siteBase = [] { return u"https://site.example"_s; };
        rows.showSnack = [this](bool error, QString text) { snacks.append((error ? u"error:"_s : u""_s) + text); };
        rows.askBundleDownload = [this] { return ask(); };
        rows.mediaBookSummaries = summaries;
        rows.trackCourseOpen
            = [this](RecommendedCourse c, QString type, QString source) { return trackCourse(c, type, source); };
        rows.recordMediaSummary = [this](const QString &id) { interests.append(id); };
        return deps;
    }
    void make()
    {
        controller = std::make_unique<HomePageController>(clock, dependencies());
        QObject::connect(controller.get(), &HomePageController::changed, [this] {
            if (controller->books().size() != publishedSizes.value(publishedSizes.size() - 1, 0))
                publishedSizes.append(int(controller->books().size()));
        });
    }
    template<typename T>
    T run(QCoro::Task<T> task)
    {
        return runTask(clock, std::move(task));
    }

    FakeClock clock;
    RecordingDestinations destinations;
    std::shared_ptr<ScriptedSummaries> summaries = std::make_shared<ScriptedSummaries>();
    bool offline = false;
    bool generalHangs = false;
    int requests = 0;
    int snapshotSaves = 0;
    int questions = 0;
    bool answerYes = false;
    QList<ArticleModel> serverGeneral;
    QList<ArticleModel> serverStories;
    HomeSnapshotData snapshot;
    QSet<QString> hidden;
    QList<BookModel> newest;
    QSet<QString> failingCovers;
    QStringList coverRequests;
    std::optional<RecommendationFeedResult> feed;
    std::optional<QString> countryCode;
    QStringList snacks;
    QStringList tracked;
    QStringList interests;
    QList<int> publishedSizes;
    std::function<void()> localAction;
    std::unique_ptr<HomePageController> controller;
};

TEST_F(HomePageRowsTest, AFirstStartWithoutServerShowsTheShippedRowsBeforeAnyRequestThenARefreshReplacesThem)
{
    snapshot.generatedAt = QDateTime(QDate(2024, 6, 1), QTime(0, 0), Qt::UTC);
    snapshot.books = {book(u"shipped"_s, 1, u"assets/offline/images/books/shipped.png"_s), book(u"remote"_s, 2)};
    snapshot.articles = {article(u"p1"_s, 1)};
    snapshot.storyArticles = {article(u"ps1"_s, 1, u"story"_s)};
    offline = true;
    make();
    controller->start();
    clock.advance(0ms);
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(idsOf(controller->books()), QStringList {u"shipped"_s}) << "a remote-only cover is not shown";
    EXPECT_EQ(idsOf(controller->articles()), QStringList {u"p1"_s});
    EXPECT_EQ(idsOf(controller->storyArticles()), QStringList {u"ps1"_s});
    EXPECT_FALSE(controller->isLoading());

    clock.advance(2min);
    EXPECT_GT(requests, 0);
    EXPECT_EQ(idsOf(controller->articles()), QStringList {u"p1"_s}) << "a failed load keeps the shipped row";

    offline = false;
    serverGeneral = {article(u"g1"_s, 20), article(u"g2"_s, 21)};
    serverStories = {article(u"s1"_s, 20, u"story"_s)};
    run(controller->triggerRefresh(true));
    EXPECT_EQ(idsOf(controller->articles()), (QStringList {u"g2"_s, u"g1"_s, u"p1"_s}));
    EXPECT_EQ(idsOf(controller->storyArticles()), QStringList {u"s1"_s});

    run(controller->offlineBundle().hydrateFromOfflineSnapshot());
    EXPECT_EQ(idsOf(controller->storyArticles()), QStringList {u"s1"_s}) << "hydration never replaces a filled row";
}

TEST_F(HomePageRowsTest, AnArticleReadPastNinetyPercentLeavesEveryRowAfterTheNextLocalAction)
{
    snapshot.articles = {article(u"read"_s, 3), article(u"g"_s, 2)};
    snapshot.storyArticles = {article(u"read"_s, 3), article(u"s"_s, 1, u"story"_s)};
    make();
    controller->start();
    clock.advance(0ms);
    controller->setArticleRows(controller->articles(), controller->storyArticles(), {article(u"read"_s, 3)});
    hidden = {u"read"_s};
    ASSERT_TRUE(localAction);
    localAction();
    clock.advance(0ms);
    EXPECT_EQ(idsOf(controller->articles()), QStringList {u"g"_s});
    EXPECT_EQ(idsOf(controller->storyArticles()), QStringList {u"s"_s});
    EXPECT_TRUE(controller->currentAffairsArticles().isEmpty());
    EXPECT_EQ(controller->hiddenHomeArticleIds(), hidden);
}

TEST_F(HomePageRowsTest, AGeneralFetchThatTimesOutAfterTwelveSecondsKeepsTheRowAndEndsLoading)
{
    make();
    generalHangs = true;
    const qint64 started = clock.steadyMicros();
    run(controller->articleFeed().loadArticles());
    EXPECT_FALSE(controller->loadingArticles());
    EXPECT_EQ(clock.steadyMicros() - started, std::chrono::microseconds(12s).count());

    generalHangs = false;
    serverGeneral = {article(u"g1"_s, 5)};
    run(controller->articleFeed().loadArticles());
    generalHangs = true;
    run(controller->articleFeed().loadArticles());
    EXPECT_EQ(idsOf(controller->articles()), QStringList {u"g1"_s});
}

TEST_F(HomePageRowsTest, ANewerSnapshotIsAppliedOnceAndOneWithoutTimeAlways)
{
    const QDateTime generated(QDate(2024, 6, 1), QTime(0, 0), Qt::UTC);
    snapshot.generatedAt = generated;
    snapshot.articles = {article(u"old"_s, 1)};
    make();
    run(controller->offlineBundle().hydrateFromOfflineSnapshot());
    snapshot.articles = {article(u"new"_s, 9)};
    run(controller->articleFeed().applyUpdatedArticleRowsFromSnapshot());
    EXPECT_EQ(idsOf(controller->articles()), QStringList {u"old"_s}) << "an equal generatedAt changes nothing";

    snapshot.generatedAt.reset();
    run(controller->articleFeed().applyUpdatedArticleRowsFromSnapshot());
    EXPECT_EQ(idsOf(controller->articles()), QStringList {u"new"_s});
}

TEST_F(HomePageRowsTest, NewBooksArePublishedThreeReadyCoversAtATimeAndByTheLastTask)
{
    const struct {
        const char *name;
        QSet<QString> failing;
        QList<int> published;
    } rows[] = {
        {"allCoversDownload", {}, {3, 6, 7}},
        {"theLastCoverFails", {u"b5"_s, u"b7"_s}, {3, 5}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        publishedSizes.clear();
        failingCovers = row.failing;
        newest.clear();
        for (int i = 1; i <= 7; ++i)
            newest.append(book(u"b"_s + QString::number(i), 30 - i));
        make();
        controller->backgroundQueue().start();
        CapturedDebugOutput log;
        run(controller->bookFeed().runIncrementalNewBooksSync());
        clock.advance(2min);
        EXPECT_EQ(publishedSizes, row.published);
        if (!row.failing.isEmpty()) {
            EXPECT_EQ(
                log.linesContaining(u"attempt 1/3 for b5 \"Кітап b5\" no cached file yet — retrying in 400ms"_s).size(),
                1);
            EXPECT_EQ(
                log.linesContaining(u"attempt 2/3 for b5 \"Кітап b5\" no cached file yet — retrying in 800ms"_s).size(),
                1);
        }
    }
}

TEST_F(HomePageRowsTest, ABookAlreadyShownWithALocalCoverIsNotQueuedAgain)
{
    snapshot.books = {book(u"shown"_s, 1, u"assets/offline/images/books/shown.png"_s)};
    newest = {book(u"shown"_s, 1), book(u"fresh"_s, 2)};
    make();
    run(controller->offlineBundle().hydrateFromOfflineSnapshot());
    controller->backgroundQueue().start();
    run(controller->bookFeed().runIncrementalNewBooksSync());
    clock.advance(1min);
    EXPECT_EQ(coverRequests, QStringList {u"fresh"_s});
    EXPECT_EQ(idsOf(controller->books()), (QStringList {u"fresh"_s, u"shown"_s}));
}

TEST_F(HomePageRowsTest, TheFeedKeepsOldIdsWhereItGivesNoneAndAppliesNothingAfterAUserChange)
{
    make();
    controller->setRecommendedIds({u"oldBook"_s}, {}, {u"oldMedia"_s});
    feed = RecommendationFeedResult {};
    feed->recommendedArticleIds = {u"a1"_s};
    run(controller->recommendationFeed().refreshHomeRecommendations());
    EXPECT_EQ(controller->recommendedBookIds(), QStringList {u"oldBook"_s});
    EXPECT_EQ(controller->recommendedMediaIds(), QStringList {u"oldMedia"_s});
    EXPECT_EQ(controller->recommendedArticleIds(), QStringList {u"a1"_s});

    feed->recommendedBookIds = {u"otherReadersBook"_s};
    UserModel reader;
    reader.id = u"u2"_s;
    QCoro::Task<> refreshing = controller->recommendationFeed().refreshHomeRecommendations();
    clock.advance(0ms);
    controller->applyCurrentUser(reader);
    run(std::move(refreshing));
    EXPECT_TRUE(controller->recommendedBookIds().isEmpty()) << "the feed of the previous reader is not applied";
}

TEST_F(HomePageRowsTest, ChinaStartsTheBundleWithoutAskingAndOpensDownloadAllOnlyWhenABookIsMissing)
{
    const struct {
        const char *name;
        bool allDownloaded;
        bool opensBookshelf;
    } rows[] = {{"aBookMissing", false, true}, {"allDownloaded", true, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        snacks.clear();
        destinations.bookshelf.reset();
        countryCode = u"CN"_s;
        BookModel shown = book(u"b"_s, 1, u"assets/offline/images/books/b.png"_s);
        shown.isDownloaded = row.allDownloaded;
        snapshot.books = {shown};
        make();
        run(controller->offlineBundle().hydrateFromOfflineSnapshot());
        controller->backgroundQueue().start();
        run(controller->offlineBundle().maybeEnableChinaDefaultOffline());
        EXPECT_TRUE(controller->chinaMode());
        clock.advance(5min);
        EXPECT_FALSE(controller->preparingOfflineBundle());
        EXPECT_EQ(questions, 0);
        ASSERT_FALSE(snacks.isEmpty());
        EXPECT_EQ(snacks.first(), u"Қытай IP анықталды. Офлайн жүктеу автоматты басталды..."_s);
        EXPECT_TRUE(snacks.last().startsWith(u"Офлайн режимі автоматты қосылды: "_s)) << snacks.last().toStdString();
        EXPECT_EQ(destinations.bookshelf.has_value(), row.opensBookshelf);
        if (destinations.bookshelf) {
            EXPECT_TRUE(destinations.bookshelf->autoDownloadAll);
        }
    }
}

TEST_F(HomePageRowsTest, ElsewhereTheBundleAsksAndLaterEndsItAfterTheSuccessSnackBar)
{
    countryCode = u"KZ"_s;
    snapshot.books = {book(u"b"_s, 1, u"assets/offline/images/books/b.png"_s)};
    snapshot.articles = {article(u"g"_s, 1)};
    make();
    run(controller->offlineBundle().hydrateFromOfflineSnapshot());
    controller->backgroundQueue().start();
    run(controller->offlineBundle().maybeEnableChinaDefaultOffline());
    clock.advance(1min);
    EXPECT_FALSE(controller->chinaMode());
    EXPECT_TRUE(snacks.isEmpty()) << "nothing starts by itself";

    QCoro::Task<> bundle = controller->prepareOfflineBundle();
    clock.advance(0ms);
    EXPECT_TRUE(controller->preparingOfflineBundle());
    run(controller->prepareOfflineBundle()); // a second press does nothing
    run(std::move(bundle));
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(snacks,
        (QStringList {u"Офлайнға деректер дайындалуда..."_s,
            u"Басты бет дайын: 1 сурет және 1 мақала thumbnail кэшке сақталды"_s}));
    EXPECT_FALSE(destinations.bookshelf.has_value());
    EXPECT_FALSE(controller->preparingOfflineBundle());
}

TEST_F(HomePageRowsTest, HomeImageUrlsAreAbsoluteWebUrlsAndAtMostTwoPerArticle)
{
    make();
    BookModel relative = book(u"r"_s, 1);
    relative.thumbnailUrl = u""_s;
    relative.coverUrl = u"/media/r.jpg"_s;
    BookModel ftp = book(u"f"_s, 1);
    ftp.thumbnailUrl = u"null"_s; // a placeholder word cleans to nothing
    snapshot.books = {
        relative.copyWith({.localCoverPath = u"assets/x.png"_s}), ftp.copyWith({.localCoverPath = u"assets/y.png"_s})};
    run(controller->offlineBundle().hydrateFromOfflineSnapshot());
    ArticleModel pictured = article(u"a"_s, 1);
    pictured.thumbnailUrl = u"https://img.example/t.jpg"_s;
    pictured.coverImageUrl = u"https://img.example/c.jpg"_s;
    pictured.contentJson = u"[{\"type\":\"image\",\"url\":\"https://img.example/body.jpg\"}]"_s;
    controller->setArticleRows({pictured}, {}, {article(u"ca"_s, 1, u"current_affairs"_s)});
    EXPECT_EQ(controller->offlineBundle().collectHomeImageUrls(),
        (QStringList {u"https://site.example/media/r.jpg"_s, pictured.getThumbnailUrlCandidates().at(0),
            pictured.getThumbnailUrlCandidates().at(1)}))
        << "two candidates of the article, none of the current-affairs row";
    EXPECT_GT(pictured.getThumbnailUrlCandidates().size(), 2);
}

TEST_F(HomePageRowsTest, ACourseSummaryIsTrackedAndAnUploadWithoutSourceRefreshesFirst)
{
    Course course;
    course.courseId = u"c1"_s;
    course.title = u"Абай кітапбаян"_s;
    UploadedMediaItem bare;
    bare.id = u"u1"_s;
    bare.mediaType = u"audio"_s;
    UploadedMediaItem playable = bare;
    playable.previewUrl = u"https://media.example/u1.mp3"_s;
    summaries->cached = {MediaBookSummary(bare)};
    summaries->fresh = {MediaBookSummary(playable)};
    make();

    run(controller->openMediaBookSummary(MediaBookSummary(course)));
    ASSERT_EQ(tracked.size(), 1);
    EXPECT_TRUE(tracked.first().endsWith(u"|home_book_summary"_s)) << tracked.first().toStdString();

    run(controller->openMediaBookSummary(MediaBookSummary(bare)));
    EXPECT_EQ(summaries->loads, 1);
    ASSERT_TRUE(destinations.played.has_value());
    EXPECT_EQ(destinations.played->previewUrl, playable.previewUrl);
    EXPECT_EQ(destinations.playedLabel, u"Аудио кітапбаян"_s);
    EXPECT_EQ(interests, QStringList {u"upload_u1"_s});

    summaries->fresh = {MediaBookSummary(bare)};
    run(controller->openMediaBookSummary(MediaBookSummary(bare)));
    EXPECT_EQ(destinations.opened.last(), u"hub"_s) << "still no source: the hub's full list";
}

TEST_F(HomePageRowsTest, TheStoredSummariesShowAtOnceAndClosingThePageStopsTheStream)
{
    UploadedMediaItem stored;
    stored.id = u"stored"_s;
    UploadedMediaItem fetched;
    fetched.id = u"fetched"_s;
    summaries->cached = {MediaBookSummary(stored)};
    summaries->fresh = {MediaBookSummary(fetched)};
    make();
    QStringList seen;
    bool loadingAtFirstList = false;
    summaries->betweenLists = [&] {
        seen = summaryIds(controller->mediaBookSummaries());
        loadingAtFirstList = controller->mediaBookSummariesLoading();
    };
    run(controller->mediaSummaries().refreshMediaBookSummaries());
    EXPECT_EQ(seen, QStringList {u"upload_stored"_s});
    EXPECT_TRUE(loadingAtFirstList);
    EXPECT_EQ(summaryIds(controller->mediaBookSummaries()), QStringList {u"upload_fetched"_s});
    EXPECT_FALSE(controller->mediaBookSummariesLoading());

    summaries->betweenLists = [this] { controller->dispose(); };
    run(controller->mediaSummaries().refreshMediaBookSummaries());
    EXPECT_TRUE(summaries->stopped);
    EXPECT_EQ(summaryIds(controller->mediaBookSummaries()), QStringList {u"upload_stored"_s})
        << "the list given after the close does not reach the page";
}

// Fixed fault: thumbnails and bodies were fetched beside the queue, and the prefetch asked the server for another
// list of 100-120 articles on every row load.
TEST_F(HomePageRowsTest, ThumbnailsAndBodiesRunAsTheirOwnQueueTasksOverTheShownRows)
{
    serverGeneral = {article(u"g1"_s, 5), article(u"g2"_s, 4)};
    QStringList thumbnailKeys;
    QStringList bodyRuns;
    HomePageController::Dependencies deps = dependencies();
    deps.rows.cacheThumbnailForArticle = [this, &thumbnailKeys](ArticleModel model) -> QCoro::Task<bool> {
        thumbnailKeys.append(controller->backgroundQueue().runningKey().value_or(u"outside"_s));
        co_return model.id == u"g2"_s;
    };
    deps.rows.prefetchArticleBodies
        = [this, &bodyRuns](QList<ArticleModel> seeds, int details, int pool, QStringList ids) -> QCoro::Task<> {
        bodyRuns.append(controller->backgroundQueue().runningKey().value_or(u"outside"_s) + u" "_s
            + idsOf(seeds).join(u',') + u" %1/%2 "_s.arg(details).arg(pool) + ids.join(u','));
        co_return;
    };
    controller = std::make_unique<HomePageController>(clock, std::move(deps));
    controller->setRecommendedIds({}, {u"g2"_s}, {});
    int changes = 0;
    QObject::connect(controller.get(), &HomePageController::changed, [&changes] { ++changes; });
    run(controller->articleFeed().loadArticles());
    EXPECT_TRUE(thumbnailKeys.isEmpty()) << "nothing runs beside the queue";
    EXPECT_TRUE(bodyRuns.isEmpty());

    const int before = changes;
    controller->backgroundQueue().start();
    clock.advance(10s);
    thumbnailKeys.sort();
    EXPECT_EQ(thumbnailKeys, (QStringList {u"article-cover:g1"_s, u"article-cover:g2"_s}));
    EXPECT_EQ(bodyRuns, QStringList {u"article-bodies g1,g2 10/100 g2"_s}) << "the rows' seeds, newest first";
    EXPECT_GT(changes, before) << "a new local thumbnail redraws the rows";
}

// Fixed fault: a cover's retry pause stayed on the clock after the page had gone.
TEST_F(HomePageRowsTest, ACoverRetryPauseEndsWithThePage)
{
    failingCovers = {u"b1"_s};
    make();
    QCoro::Task<std::optional<BookModel>> waiting = controller->bookFeed().ensureBookCoverReady(book(u"b1"_s, 1));
    clock.advance(150ms); // past the first attempt, inside its retry pause
    ASSERT_FALSE(waiting.isReady());
    controller->dispose();
    EXPECT_TRUE(waiting.isReady());
}

TEST_F(HomePageRowsTest, APageClosedWhileItsLoadsWaitTakesNoAnswer)
{
    serverGeneral = {article(u"g1"_s, 5)};
    serverStories = {article(u"s1"_s, 5, u"story"_s)};
    newest = {book(u"b1"_s, 1)};
    feed = RecommendationFeedResult {};
    const struct {
        const char *name;
        std::function<QCoro::Task<>(HomePageController &)> load;
    } rows[] = {
        {"articles", [](HomePageController &page) { return page.articleFeed().loadArticles(); }},
        {"stories", [](HomePageController &page) { return page.articleFeed().loadStoryArticles(); }},
        {"newBooks", [](HomePageController &page) { return page.bookFeed().runIncrementalNewBooksSync(); }},
        {"feed", [](HomePageController &page) { return page.recommendationFeed().refreshHomeRecommendations(); }},
        {"region", [](HomePageController &page) { return page.offlineBundle().maybeEnableChinaDefaultOffline(); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        make();
        QCoro::Task<> loading = row.load(*controller);
        clock.advance(500ms);
        controller.reset();
        clock.advance(1min);
        EXPECT_TRUE(loading.isReady());
    }
}

} // namespace
} // namespace home_page_rows_test
