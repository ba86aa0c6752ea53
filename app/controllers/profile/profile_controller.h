#pragma once

#include "app/controllers/profile/profile_ai_generation.h"
#include "app/models/account/profile_overview.h"
#include "app/models/account/user_model.h"
#include "app/models/articles/liked_article_entry.h"
#include "app/models/articles/saved_article_entry.h"
#include "app/models/books/book_model.h"
#include "app/models/courses/course.h"
#include "app/models/media/media_progress_entry.h"
#include "app/models/media/media_progress_summary.h"
#include "app/models/progress/article_action_snapshot.h"
#include "app/models/progress/reader_insight.h"
#include "app/models/progress/reader_leaderboard.h"
#include "app/models/update/update_info.h"
#include "app/utils/async/clock_timer.h"
#include "app/utils/async/subscription.h"

#include <QList>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;
class CompletionGate;

// What the profile's statistics read from the device.
struct ProfileLocalStats {
    ArticleActionSnapshot snapshot {};
    QList<BookModel> downloadedBooks {};
    QList<LikedArticleEntry> likedArticles {};
    QList<SavedArticleEntry> savedArticles {};
    QList<MediaProgressEntry> continueEntries {};
    MediaProgressSummary mediaSummary {};
};

// Where a continue entry opens: the lesson player on its lesson, or the course detail when the lesson is no
// longer playable.
struct ProfileMediaDestination {
    enum class Screen { LessonPlayer, CourseDetail };
    Screen screen = Screen::CourseDetail;
    Course course {};
    QList<CourseContent> playable {};
    std::optional<qsizetype> position {};
};

// The reader journey's server figures: each none until known.
struct ProfileReaderFigures {
    std::optional<ReaderInsight> insight {};
    std::optional<ReaderLeaderboard> leaderboard {};
};

// The profile tab's state and rules without widgets: the user (stored first, then the server's), the statistics
// kept fresh by a 12 s timer (remote at most once a minute, and on every resume), the version and update state,
// logout and deletion. The screen shows what it holds and redraws on changed().
class ProfileController : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kStatsInterval {12};
    static constexpr std::chrono::seconds kRemoteInterval {60};

    // Where the controller's data comes from; the process's services in the program, scripts in tests.
    struct Sources {
        std::function<QCoro::Task<std::optional<UserModel>>()> loadLocalUser;
        std::function<QCoro::Task<std::optional<UserModel>>()> fetchCurrentUser;
        std::function<QCoro::Task<ProfileLocalStats>()> loadLocalStats;
        std::function<QCoro::Task<std::optional<ProfileOverview>>()> loadCachedOverview;
        std::function<QCoro::Task<ProfileOverview>()> fetchOverview;
        // The installed version and build.
        std::function<std::pair<QString, QString>()> package;
        std::function<QCoro::Task<std::optional<UpdateInfo>>(bool force)> checkForUpdates;
        std::function<QCoro::Task<>()> logout;
        std::function<QCoro::Task<>()> deleteAccount;
        // The collections' removals: each throws UserError with the text to show when it fails.
        std::function<QCoro::Task<>(LikedArticleEntry)> removeLikedArticle;
        std::function<QCoro::Task<>(SavedArticleEntry)> removeSavedArticle;
        std::function<QCoro::Task<>(BookModel)> deleteDownloadedBook;
        // The reader insight and leaderboard: the cached copies, and the server's.
        std::function<QCoro::Task<ProfileReaderFigures>()> loadCachedReaderFigures;
        std::function<QCoro::Task<ProfileReaderFigures>()> fetchReaderFigures;
        // Calls the listener after every local change of the reader journey or the media progress store, and
        // after every change of the session, until the subscription goes.
        std::function<Subscription(std::function<void()>)> watchLocalChanges;
        std::function<Subscription(std::function<void()>)> watchSessionChanges;
        // None when the course no longer exists; throws what the fetch failed with.
        std::function<QCoro::Task<std::optional<Course>>(QString courseId)> fetchCourse;
        ProfileAiGeneration::Sources ai;
    };

    ProfileController(Clock &clock, Sources sources, QObject *parent = nullptr);
    ~ProfileController() override;

    // Loads the user and the version; the screen calls it once it is built.
    void start();

    // quiet: keeps the page as it is meanwhile (a session change made elsewhere) instead of showing the loading ring.
    QCoro::Task<> loadUserData(bool quiet = false);
    QCoro::Task<> loadAppVersionInfo(bool forceCheck = false);
    // Refreshes the statistics; a call while one runs is dropped, not queued.
    QCoro::Task<> syncUserStats(bool withRemote);
    // The device's collections as of now, for a sheet about to show them: waits for a running sync to read them
    // (a call to syncUserStats would be dropped then), else reads them.
    QCoro::Task<> refreshLocalStats();
    // The application came back to the foreground.
    void resumed();
    QCoro::Task<> logout();
    // Throws what the deletion threw; the user stays signed in then.
    QCoro::Task<> deleteAccount();
    void resetSessionState();

    const std::optional<UserModel> &user() const { return m_user; }
    bool isSignedIn() const { return m_user && m_user->isLoggedIn(); }
    bool isLoading() const { return m_loading; }
    bool isStatsLoading() const { return m_statsLoading; }
    bool isSyncInFlight() const { return m_syncInFlight; }
    bool isStatsTimerRunning() const { return m_statsTimer.isActive(); }
    const std::optional<ProfileOverview> &overview() const { return m_overview; }
    std::optional<qint64> readingBooksCount() const { return m_readingCount; }
    std::optional<qint64> overviewLikedCount() const { return m_likedCount; }
    const ProfileLocalStats &localStats() const { return m_local; }
    const std::optional<ReaderInsight> &insight() const { return m_insight; }
    const std::optional<ReaderLeaderboard> &leaderboard() const { return m_leaderboard; }
    ProfileAiGeneration &ai() { return *m_ai; }
    // Administrators and editors see the article-generation card.
    bool canUseAiArticleGeneration() const { return m_user && (m_user->isAdmin() || m_user->isEditor()); }
    Clock &clock() { return m_clock; }

    // The counts the statistics and activity cards show.
    qint64 effectiveLikedCount() const;
    qint64 effectiveSavedCount() const;
    qint64 activityReadCount() const;
    std::optional<double> readerPercentile() const;
    // The statistics row shows "--" for a server value that the first remote refresh has not brought yet.
    bool statLoading(std::optional<qint64> serverValue) const;
    bool isReadingStatLoading() const;
    bool isLikedStatLoading() const;
    bool isSavedStatLoading() const;
    std::optional<qint64> lastRemoteRefreshUtcMicros() const { return m_lastRemoteRefresh; }
    const std::optional<UpdateInfo> &updateInfo() const { return m_updateInfo; }
    bool isCheckingUpdate() const { return m_checkingUpdate; }
    QString versionLabel() const { return formattedAppVersionLabel(m_version, m_build); }
    bool isVersionKnown() const { return !m_version.isEmpty(); }

    // "v1.4.2 (57)"; a leading v or V kept; build "0" or empty left out; "—" without a version.
    static QString formattedAppVersionLabel(const QString &version, const QString &build);
    // The red snack bar's text for a failed deletion: a plain failure renders itself as "Exception: " and its text.
    static QString deletionFailureText(const std::exception &error);

    // Removes the entry locally and then on the server; true when removed. A blank identifier does nothing.
    QCoro::Task<bool> removeLikedArticle(LikedArticleEntry entry);
    QCoro::Task<bool> removeSavedArticle(SavedArticleEntry entry);
    // Throws the failure's UserError; true when deleted.
    QCoro::Task<bool> deleteDownloadedBook(BookModel book);
    ProfileController::Sources &sources() { return m_sources; }

    // None when the course is gone or the controller closed meanwhile; throws UserError with the text to show.
    QCoro::Task<std::optional<ProfileMediaDestination>> resolveContinueEntry(MediaProgressEntry entry);

    // The screen's lists lose what the collections removed.
    void forgetLikedArticle(const QString &articleId);
    void forgetSavedArticle(const QString &articleId);
    void forgetDownloadedBook(const QString &bookId);

signals:
    void changed();

private:
    void startStatsAutoRefresh();
    void stopStatsAutoRefresh();
    void onStatsTick();
    void applyOverview(const ProfileOverview &overview);
    void clearStatistics();
    void setUser(std::optional<UserModel> user);
    void subscribe();

    Clock &m_clock;
    Sources m_sources;
    std::optional<UserModel> m_user;
    bool m_loading = true;
    bool m_statsLoading = false;
    bool m_syncInFlight = false;
    // Opens once the running sync has read the device's figures, or has ended.
    std::shared_ptr<CompletionGate> m_syncLocalRead;
    std::optional<ProfileOverview> m_overview;
    std::optional<qint64> m_readingCount;
    std::optional<qint64> m_likedCount;
    ProfileLocalStats m_local;
    std::optional<ReaderInsight> m_insight;
    std::optional<ReaderLeaderboard> m_leaderboard;
    ProfileAiGeneration *m_ai;
    Subscription m_localChanges;
    Subscription m_sessionChanges;
    std::optional<qint64> m_lastRemoteRefresh;
    ClockTimer m_statsTimer;
    QString m_version;
    QString m_build;
    std::optional<UpdateInfo> m_updateInfo;
    bool m_checkingUpdate = false;
    // Raised by every reset, so a sync that began for the previous session applies nothing.
    quint64 m_sessionGeneration = 0;
    // Raised by every user load, so that only the newest applies its answer.
    quint64 m_loadGeneration = 0;
};
