#pragma once

#include "app/controllers/home/home_page_dependencies.h"
#include "app/controllers/home/home_rows_state.h"
#include "app/models/home/home_root_tab.h"
#include "app/services/books/refresh_result.h"
#include "app/services/startup/lifecycle_maintenance.h"
#include "app/utils/async/clock_timer.h"
#include "app/utils/async/disposable_pauses.h"
#include "app/utils/async/single_flight.h"

#include <QObject>
#include <vector>

class Clock;
class HomeArticleFeed;
class HomeBackgroundQueue;
class HomeBookFeed;
class HomeMediaSummaries;
class HomeOfflineBundle;
class HomeRecommendationFeed;

// The home page's state and rules without widgets: the start-up order, the keyed background queue and its idle
// gate, the refresh cycle with its slow-network hint, the lifecycle rule, the applied user, the root tabs and the
// opens that come from notifications. The page draws what it holds and redraws on `changed`; the row loaders
// (articles, books, recommendations, the offline bundle, the book summaries) fill the loads it schedules.
class HomePageController : public QObject {
    Q_OBJECT

public:
    using Work = HomePageWork;
    using Listen = HomePageListen;
    using BookStream = HomeBookStream;
    using CategoryStream = HomeCategoryStream;
    using Loads = HomePageLoads;
    using Support = HomePageSupport;
    using Account = HomePageAccount;
    using Rows = HomePageRows;
    using Dependencies = HomePageDependencies;

    static constexpr std::chrono::milliseconds kIdlePause {120};
    static constexpr std::chrono::seconds kSlowNetworkHintDelay {8};
    static constexpr std::chrono::seconds kPeriodicRefresh {900};
    static constexpr std::chrono::seconds kLongAbsence {15};

    HomePageController(Clock &clock, Dependencies dependencies, QObject *parent = nullptr);
    ~HomePageController() override;

    // The page's start-up; the queue starts after the local preview and one frame.
    void start();
    // Runs once the page's first frame has been shown.
    void afterFirstFrame();
    // Cancels subscriptions and timers and disposes the queue; later awaits find the controller gone.
    void dispose();

    // ---- the row loaders ----
    HomeArticleFeed &articleFeed() { return *m_articleFeed; }
    HomeBookFeed &bookFeed() { return *m_bookFeed; }
    HomeRecommendationFeed &recommendationFeed() { return *m_recommendationFeed; }
    HomeOfflineBundle &offlineBundle() { return *m_offlineBundle; }
    HomeMediaSummaries &mediaSummaries() { return *m_mediaSummaries; }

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
    // The page's bundle button and book summaries, done by their loaders.
    QCoro::Task<> prepareOfflineBundle(bool autoChinaDefault = false);
    void updateMediaBookSummaries(QList<MediaBookSummary> summaries);
    QCoro::Task<> openMediaBookSummary(MediaBookSummary summary);
    QCoro::Task<> openAllMediaBookSummaries();

    // ---- rows (read by the discovery view; redrawn on `changed`) ----
    const QList<ArticleModel> &articles() const { return m_rows.articles; }
    const QList<ArticleModel> &storyArticles() const { return m_rows.storyArticles; }
    const QList<ArticleModel> &currentAffairsArticles() const { return m_rows.currentAffairsArticles; }
    const QSet<QString> &hiddenHomeArticleIds() const { return m_rows.hiddenHomeArticleIds; }
    const QList<MediaBookSummary> &mediaBookSummaries() const { return m_rows.mediaBookSummaries; }
    const std::optional<QDateTime> &lastAppliedSnapshotAt() const { return m_rows.lastAppliedSnapshotAt; }
    bool chinaMode() const { return m_rows.chinaMode; }
    const std::optional<QString> &detectedCountryCode() const { return m_rows.detectedCountryCode; }
    bool preparingOfflineBundle() const { return m_rows.preparingOfflineBundle; }
    bool newBooksSyncRunning() const;

    void setArticleRows(QList<ArticleModel> general, QList<ArticleModel> stories, QList<ArticleModel> currentAffairs);
    const QList<BookModel> &books() const { return m_rows.books; }
    const QList<BookCategory> &categories() const { return m_rows.categories; }
    const QList<BookContinueReadingEntry> &continueReading() const { return m_rows.continueReading; }
    void setContinueReading(QList<BookContinueReadingEntry> entries) { m_rows.continueReading = std::move(entries); }
    const QStringList &recommendedBookIds() const { return m_rows.recommendedBookIds; }
    const QStringList &recommendedArticleIds() const { return m_rows.recommendedArticleIds; }
    const QStringList &recommendedMediaIds() const { return m_rows.recommendedMediaIds; }
    void setRecommendedIds(QStringList books, QStringList articles, QStringList media);
    bool loadingBooks() const { return m_rows.loadingBooks; }
    bool loadingCategories() const { return m_rows.loadingCategories; }
    bool loadingArticles() const { return m_rows.loadingArticles; }
    bool isLoading() const { return m_rows.loadingBooks || m_rows.loadingCategories || m_rows.loadingArticles; }
    bool mediaBookSummariesLoading() const { return m_rows.mediaBookSummariesLoading; }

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
    void scheduleStartUp();
    void startWatchers();
    void armSlowNetworkHint();
    void reloadContinueReading();
    void reloadMediaBookSummaries();
    void logFailure(const QString &key, std::exception_ptr error) const;
    // The given load, else the row loaders' own.
    void adoptRowLoads();

    Clock &m_clock;
    Dependencies m_deps;
    HomeRowsState m_rows;
    std::unique_ptr<HomeBackgroundQueue> m_homeBackgroundQueue;
    SingleFlight<> m_refresh;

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
    // After the state and the pauses they use; destroyed first, so a late resume finds its loader gone.
    std::unique_ptr<HomeArticleFeed> m_articleFeed;
    std::unique_ptr<HomeBookFeed> m_bookFeed;
    std::unique_ptr<HomeRecommendationFeed> m_recommendationFeed;
    std::unique_ptr<HomeOfflineBundle> m_offlineBundle;
    std::unique_ptr<HomeMediaSummaries> m_mediaSummaries;
};
