#pragma once

#include "app/models/account/user_model.h"
#include "app/models/articles/article_model.h"
#include "app/models/books/book_category_model.h"
#include "app/models/books/book_model.h"
#include "app/models/home/home_root_tab.h"
#include "app/models/progress/book_continue_reading_entry.h"
#include "app/platform/clock_timer.h"
#include "app/services/books/refresh_result.h"
#include "app/services/startup/lifecycle_maintenance.h"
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
class HomeDestinations;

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
        // Outside the queue, each cycle.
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
        HomeDestinations *destinations = nullptr;
        Support support;
        Account account;
        Loads loads;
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

    // ---- rows ----
    void setArticleRows(QList<ArticleModel> general, QList<ArticleModel> stories, QList<ArticleModel> currentAffairs);
    const QList<BookModel> &books() const { return m_books; }
    const QList<BookCategory> &categories() const { return m_categories; }
    // The general articles only; stories and current affairs have their own lists.
    const QList<ArticleModel> &articles() const { return m_articles; }
    const QList<ArticleModel> &storyArticles() const { return m_storyArticles; }
    const QList<ArticleModel> &currentAffairsArticles() const { return m_currentAffairsArticles; }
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
};
