#pragma once

#include "app/models/account/user_model.h"
#include "app/models/articles/article_model.h"
#include "app/models/books/book_category_model.h"
#include "app/models/books/book_model.h"
#include "app/models/home/home_root_tab.h"
#include "app/models/media/media_book_summary.h"
#include "app/models/offline_snapshots/bookshelf_snapshot_update.h"
#include "app/models/offline_snapshots/home_snapshot_data.h"
#include "app/models/offline_snapshots/home_snapshot_update.h"
#include "app/models/progress/book_continue_reading_entry.h"
#include "app/models/recommendations/recommendation_feed_result.h"
#include "app/models/recommendations/recommended_course.h"
#include "app/services/books/refresh_result.h"
#include "app/services/startup/lifecycle_maintenance.h"
#include "app/utils/async/clock_timer.h"
#include "app/utils/async/disposable_pauses.h"
#include "app/utils/async/single_flight.h"
#include "app/utils/async/single_subscription_stream.h"
#include "app/utils/async/subscription.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class Clock;
class HomeBackgroundQueue;
class Destinations;
class MediaBookSummaryService;

// The home page's state and rules without widgets: the start-up order, the keyed background queue and its idle
// gate, the refresh cycle with its slow-network hint, the lifecycle rule, the applied user, the root tabs and the
// opens that come from notifications. The page draws what it holds and redraws on `changed`; the rows fill the
// loads it schedules.
class HomePageController : public QObject {
    Q_OBJECT

public:
    using Work = std::function<QCoro::Task<>()>;
    using Listen = std::function<Subscription(std::function<void()>)>;
    using BookStream = SingleSubscriptionStream<QList<BookModel>>;
    using CategoryStream = SingleSubscriptionStream<QList<BookCategory>>;

    static constexpr std::chrono::milliseconds kIdlePause {120};
    static constexpr std::chrono::seconds kSlowNetworkHintDelay {8};
    static constexpr std::chrono::seconds kPeriodicRefresh {900};
    static constexpr std::chrono::seconds kLongAbsence {15};

    // What the rows load and keep; an empty function does nothing.
    struct Loads {
        Work recommendations;
        Work categories;
        Work books;
        Work articles;
        Work stories;
        Work currentAffairs;
        // Started by each cycle outside the queue (the rows' own queues itself as "media").
        Work mediaBookSummaries;
        // The stored summaries, read by the start-up's local step.
        Work cachedMediaBookSummaries;
        Work continueReading;
        // On a long resume: the article rows from the stored snapshot.
        Work cachedArticles;
        // After a local article action: hides articles read far enough.
        Work articleVisibility;
        // The watchers' cover test (none: every book can be shown) and home order (none: as given).
        std::function<bool(const BookModel &)> coverPresentable;
        std::function<QList<BookModel>(QList<BookModel>)> orderBooks;
        // Keep a non-empty watched list in the home and bookshelf snapshots.
        std::function<void(const QList<BookModel> &, const QStringList &recommendedBookIds)> saveBooks;
        std::function<void(const QList<BookCategory> &)> saveCategories;
    };

    struct Support {
        // Starts the support and reading-reminder services (each once per process).
        std::function<void()> start;
        // Binds the support and reading-reminder services to the user, none for a guest.
        std::function<void(const std::optional<UserModel> &)> bindUser;
        std::function<Subscription(std::function<void(std::optional<QString>)>)> listenOpenRequests;
        std::function<Subscription(std::function<void(QMap<QString, QString>)>)> listenReadingOpenRequests;
        // After the first frame: re-delivers opens that came before anybody listened.
        std::function<void()> flushPendingOpens;
    };

    struct Account {
        std::function<QCoro::Task<std::optional<UserModel>>()> loadLocalUser;
        std::function<QCoro::Task<std::optional<UserModel>>()> currentUser;
        Listen listenSessionChanges;
        // The interest log's owner: the user's id, "guest" without one.
        std::function<void(const QString &)> setInterestOwner;
        Work refreshPreferences;
        std::function<QCoro::Task<QList<BookContinueReadingEntry>>(QString ownerId)> continueReadingOf;
        std::function<QCoro::Task<>(BookModel book, QString source)> trackBookOpen;
    };

    // What the rows read and write: the article, book, recommendation, snapshot and cache services, and the
    // page's snack bars and dialog. An empty function is a source that has nothing (reads answer empty, writes and
    // caches do nothing).
    struct Rows {
        // An article list: take, the category slug and the type (each optional).
        std::function<QCoro::Task<QList<ArticleModel>>(
            int take, std::optional<QString> categorySlug, std::optional<QString> type)>
            fetchArticles;
        // Articles read past 90 %.
        std::function<QCoro::Task<QSet<QString>>()> loadHiddenArticleIds;
        Work ensureInterestLoaded;
        std::function<QStringList(const QList<ArticleModel> &, const QList<BookModel> &, const QList<BookCategory> &)>
            localRecommendedArticleIds;
        std::function<QCoro::Task<HomeSnapshotData>()> readHomePreview;
        std::function<void(HomeSnapshotUpdate)> saveHomeSnapshot;
        std::function<void(BookshelfSnapshotUpdate)> saveBookshelfSnapshot;
        // One article's thumbnail into the picture cache: true when a new local copy was stored.
        std::function<QCoro::Task<bool>(ArticleModel)> cacheThumbnailForArticle;
        // Fetches in full up to `details` articles of the seeds and of the newest `pool` ones.
        std::function<QCoro::Task<>(QList<ArticleModel> seeds, int details, int pool, QStringList recommendedIds)>
            prefetchArticleBodies;
        // Asks the server for the categories; new ones reach the page through the categories watcher.
        std::function<QCoro::Task<>()> refreshCategories;

        std::function<QCoro::Task<QList<BookModel>>()> fetchNewestBooks;
        std::function<QCoro::Task<>(QList<BookModel>)> mergeIncomingBooks;
        std::function<QCoro::Task<>(BookModel)> cacheCoverForBook;
        std::function<QCoro::Task<std::optional<QString>>(QString bookId)> localCoverPathForBook;
        std::function<QCoro::Task<QList<BookModel>>(QStringList ids)> getBooksByIds;
        std::function<bool(const QString &path)> fileExists;
        std::function<QCoro::Task<std::optional<RecommendationFeedResult>>()> fetchDailyFeed;

        std::function<QCoro::Task<std::optional<QString>>()> detectCountryCode;
        std::function<QCoro::Task<>(QList<BookModel>, int limit)> cacheMissingCovers;
        std::function<QCoro::Task<int>(QList<ArticleModel>, int limit)> cacheMissingThumbnails;
        // Loads one picture into the image cache; throws when it cannot even start.
        std::function<QCoro::Task<>(QString url)> prefetchImage;
        // The site's base for relative picture paths.
        std::function<QString()> siteBase;
        std::function<void(bool error, QString text)> showSnack;
        // The bundle's question: download every book of the bookshelf too?
        std::function<QCoro::Task<bool>()> askBundleDownload;

        // The page's own summary loader; none: no summaries.
        std::shared_ptr<MediaBookSummaryService> mediaBookSummaries;
        std::function<QCoro::Task<>(RecommendedCourse, QString contentType, QString source)> trackCourseOpen;
        std::function<void(const QString &summaryId)> recordMediaSummary;
    };

    struct Dependencies {
        // Completes at the end of the next frame (one is asked for when none is due).
        std::function<QCoro::Task<>()> frameEnd;
        // The start-up's offline home preview.
        Work localPreview;
        // The local catalogue's bootstrap; the watchers start after it.
        Work bootstrapCatalog;
        Work fetchContact;
        Work warmArticleIndex;
        Work region;
        std::function<QCoro::Task<>(bool force)> checkForUpdates;
        std::function<std::shared_ptr<BookStream>()> watchHomeBooks;
        std::function<std::shared_ptr<CategoryStream>()> watchCategories;
        Listen listenContinueReadingChanges;
        Listen listenLocalActions;
        // Where the page's opens go; none opens nothing.
        Destinations *destinations = nullptr;
        Support support;
        Account account;
        // Given loads take the place of the rows' own.
        Loads loads;
        Rows rows;
    };

    HomePageController(Clock &clock, Dependencies dependencies, QObject *parent = nullptr);
    ~HomePageController() override;

    // The page's start-up; the queue starts after the local preview and one frame.
    void start();
    // Runs once the page's first frame has been shown.
    void afterFirstFrame();
    // Cancels subscriptions and timers and disposes the queue; later awaits find the controller gone.
    void dispose();

    // ---- the queue ----
    QCoro::Task<> queueHomeTask(QString key, Work work, int priority = 0);
    HomeBackgroundQueue &backgroundQueue();
    QCoro::Task<> waitForHomeIdle();
    void setUserScrolling(bool scrolling);
    bool userScrolling() const { return m_userScrolling; }
    bool appResumed() const { return m_appResumed; }

    // ---- refresh ----
    QCoro::Task<> triggerRefresh(bool awaitResult = false);
    bool refreshInFlight() const { return m_refreshInFlight; }
    void applyRefreshResult(const RefreshResult &result);
    bool hasAnyHomeData() const;
    void resetSlowNetworkHintIfReady();
    bool slowNetworkHintVisible() const { return m_slowNetworkHintVisible; }
    const std::optional<QString> &displayErrorMessage() const { return m_displayErrorMessage; }
    const std::optional<QString> &lastRefreshError() const { return m_lastRefreshError; }
    bool refreshAttempted() const { return m_refreshAttempted; }
    bool refreshOnline() const { return m_refreshOnline; }

    // ---- lifecycle, user, tabs ----
    void didChangeAppLifecycleState(AppLifecycleState state);
    void applyCurrentUser(std::optional<UserModel> user);
    QCoro::Task<> loadUserStatus();
    // The tab-change handler: false for the current tab. The slide runs backwards under the Zaze script.
    bool selectTab(HomeRootTab tab, bool zaze);
    QString aiHubStateKey() const;
    bool isStaff() const;

    // ---- opens ----
    QCoro::Task<> openBook(BookModel book, std::optional<QString> recommendationSource = std::nullopt);
    QCoro::Task<> openReadingReminder(QMap<QString, QString> request);
    QCoro::Task<> openSupportChat(std::optional<QString> ownerId);
    QCoro::Task<> openEditorScreen();

    // ---- rows (read by the discovery view; redrawn on `changed`) ----
    const QList<ArticleModel> &articles() const { return m_articles; }
    const QList<ArticleModel> &storyArticles() const { return m_storyArticles; }
    const QList<ArticleModel> &currentAffairsArticles() const { return m_currentAffairsArticles; }
    const QSet<QString> &hiddenHomeArticleIds() const { return m_hiddenHomeArticleIds; }
    // The three rows merged, newest first, one record per article.
    QList<ArticleModel> visibleHomeArticleSeeds() const;
    const QList<MediaBookSummary> &mediaBookSummaries() const { return m_mediaBookSummaries; }
    const std::optional<QDateTime> &lastAppliedSnapshotAt() const { return m_lastAppliedSnapshotAt; }
    bool chinaMode() const { return m_chinaMode; }
    const std::optional<QString> &detectedCountryCode() const { return m_detectedCountryCode; }
    bool preparingOfflineBundle() const { return m_preparingOfflineBundle; }
    bool newBooksSyncRunning() const { return m_newBooksSyncRunning; }
    // The recommended article ids followed by the local interest profile's, for the three rows.
    QStringList effectiveRecommendedArticleIds() const;
    QStringList effectiveRecommendedArticleIds(const QStringList &ids, const QList<ArticleModel> &articles) const;

    // Article rows.
    QCoro::Task<> loadArticles();
    QCoro::Task<> loadStoryArticles();
    QCoro::Task<> loadCurrentAffairsArticles();
    QCoro::Task<QList<ArticleModel>> loadFamilyArticlesBucket(QString family, QString type);
    QCoro::Task<QSet<QString>> loadHiddenHomeArticleIds();
    QCoro::Task<> refreshHomeArticleVisibilityFromLocalProgress();
    QCoro::Task<> hydrateArticlesFromSnapshotIfEmpty();
    QCoro::Task<> applyUpdatedArticleRowsFromSnapshot();
    // Book rows and recommendations.
    QCoro::Task<> loadContinueBooks();
    QCoro::Task<> runIncrementalNewBooksSync();
    QCoro::Task<> refreshHomeRecommendations();
    QCoro::Task<std::optional<BookModel>> ensureBookCoverReady(BookModel book);
    bool bookCoverIsPresentable(const BookModel &book);
    // Hydration, the country check and the offline bundle.
    QCoro::Task<> hydrateFromOfflineSnapshot();
    QCoro::Task<> maybeEnableChinaDefaultOffline();
    QCoro::Task<> prepareOfflineBundle(bool autoChinaDefault = false);
    QStringList collectHomeImageUrls() const;
    QCoro::Task<int> prefetchHomeImages(QStringList urls);
    // Book summaries.
    QCoro::Task<> loadMediaBookSummaries();
    QCoro::Task<> refreshMediaBookSummaries();
    QCoro::Task<> readCachedMediaBookSummaries();
    void updateMediaBookSummaries(QList<MediaBookSummary> summaries);
    QCoro::Task<> openMediaBookSummary(MediaBookSummary summary);
    QCoro::Task<> openAllMediaBookSummaries();

    void setArticleRows(QList<ArticleModel> general, QList<ArticleModel> stories, QList<ArticleModel> currentAffairs);
    const QList<BookModel> &books() const { return m_books; }
    const QList<BookCategory> &categories() const { return m_categories; }
    const QList<BookContinueReadingEntry> &continueReading() const { return m_continueReading; }
    void setContinueReading(QList<BookContinueReadingEntry> entries) { m_continueReading = std::move(entries); }
    const QStringList &recommendedBookIds() const { return m_recommendedBookIds; }
    const QStringList &recommendedArticleIds() const { return m_recommendedArticleIds; }
    const QStringList &recommendedMediaIds() const { return m_recommendedMediaIds; }
    void setRecommendedIds(QStringList books, QStringList articles, QStringList media);
    bool loadingBooks() const { return m_loadingBooks; }
    bool loadingCategories() const { return m_loadingCategories; }
    bool loadingArticles() const { return m_loadingArticles; }
    bool isLoading() const { return m_loadingBooks || m_loadingCategories || m_loadingArticles; }
    bool mediaBookSummariesLoading() const { return m_mediaBookSummariesLoading; }

    const std::optional<UserModel> &currentUser() const { return m_currentUser; }
    const std::optional<QString> &ownerId() const { return m_ownerId; }
    HomeRootTab currentTab() const { return m_currentTab; }
    const QSet<HomeRootTab> &visitedTabs() const { return m_visitedTabs; }
    int homeGeneration() const { return m_homeGeneration; }
    double tabSlideDirection() const { return m_tabSlideDirection; }
    bool isDisposed() const { return m_disposed; }

signals:
    void changed();
    // A tab switch: the page restarts its tab animation.
    void tabChanged(HomeRootTab tab);

private:
    QCoro::Task<> runInitialBackgroundSync(QCoro::Task<> localPreview);
    QCoro::Task<> runRefreshCycle();
    QCoro::Task<> runSingleRefresh();
    QCoro::Task<> loadLocalDetails();
    QCoro::Task<> loadLocalCatalog();
    QCoro::Task<> afterBookClosed(QCoro::Task<> opening);
    void scheduleStartUp();
    void startWatchers();
    void armSlowNetworkHint();
    void reloadContinueReading();
    void reloadMediaBookSummaries();
    void logFailure(const QString &key, std::exception_ptr error) const;
    // The given load, else the rows' own.
    // Queues one "article-cover:" task per article (the first `limit`, all without one).
    void cacheThumbnails(const QList<ArticleModel> &articles, std::optional<int> limit = std::nullopt);
    QCoro::Task<> cacheThumbnailOf(ArticleModel article, std::shared_ptr<bool> stored);
    QCoro::Task<> awaitThumbnailTasks(std::vector<QCoro::Task<>> tasks, std::shared_ptr<bool> stored);
    // Queues "article-bodies" over the rows shown when it runs.
    void prefetchBodies(int details, int pool);

    void saveHomeSnapshot(HomeSnapshotUpdate update) const;
    void publishReadyBookRow(QList<BookModel> ready);
    QCoro::Task<> runNewBookCoverTask(quint64 generation, BookModel book, bool last);
    QCoro::Task<QList<ArticleModel>> fetchArticlesWithin(
        int take, std::optional<QString> categorySlug, std::optional<QString> type);
    QCoro::Task<> applyFamilyRow(QString family, QString type);
    QCoro::Task<> runOfflineBundle(bool autoChinaDefault);
    QCoro::Task<> cacheOfflineBookCovers();
    QCoro::Task<> countThumbnails(std::shared_ptr<int> count);
    QCoro::Task<> countImages(std::shared_ptr<int> count);
    void adoptRowLoads();

    Clock &m_clock;
    Dependencies m_deps;
    std::unique_ptr<HomeBackgroundQueue> m_homeBackgroundQueue;
    SingleFlight<> m_refresh;

    QList<BookModel> m_books;
    QList<BookCategory> m_categories;
    QList<ArticleModel> m_articles;
    QList<ArticleModel> m_storyArticles;
    QList<ArticleModel> m_currentAffairsArticles;
    QList<BookContinueReadingEntry> m_continueReading;
    QStringList m_recommendedBookIds;
    QStringList m_recommendedArticleIds;
    QStringList m_recommendedMediaIds;
    bool m_loadingBooks = true;
    bool m_loadingCategories = true;
    bool m_loadingArticles = true;
    bool m_mediaBookSummariesLoading = true;
    QList<MediaBookSummary> m_mediaBookSummaries;
    QSet<QString> m_hiddenHomeArticleIds;
    std::optional<QDateTime> m_lastAppliedSnapshotAt;
    int m_continueReadingGeneration = 0;
    bool m_newBooksSyncRunning = false;
    quint64 m_newBooksSyncGeneration = 0;
    QList<BookModel> m_pendingReadyBooks;
    QSet<QString> m_coverFileExists;
    bool m_regionCheckDone = false;
    bool m_chinaMode = false;
    std::optional<QString> m_detectedCountryCode;
    bool m_preparingOfflineBundle = false;

    bool m_refreshInFlight = false;
    bool m_refreshAttempted = false;
    bool m_refreshOnline = true;
    std::optional<QString> m_displayErrorMessage;
    std::optional<QString> m_lastRefreshError;
    bool m_slowNetworkHintVisible = false;
    ClockTimer m_slowNetworkHintTimer;
    ClockTimer m_periodicRefreshTimer;

    std::optional<UserModel> m_currentUser;
    std::optional<QString> m_ownerId;
    std::optional<qint64> m_pausedAtSteadyMicros;
    bool m_appResumed = true;
    bool m_userScrolling = false;
    std::optional<qint64> m_scrollEndedAtMicros;

    HomeRootTab m_currentTab = HomeRootTab::Home;
    QSet<HomeRootTab> m_visitedTabs {HomeRootTab::Home};
    int m_homeGeneration = 0;
    double m_tabSlideDirection = 1;

    bool m_started = false;
    bool m_disposed = false;
    std::shared_ptr<BookStream> m_homeBooks;
    std::shared_ptr<CategoryStream> m_categoryStream;
    std::vector<Subscription> m_subscriptions;
    // Clock pauses that dispose ends at once, so no wait of a disposed controller outlives it on the clock.
    DisposablePauses m_pauses {m_clock};
};
