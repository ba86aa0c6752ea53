/*
 * Builds the profile tab: the callbacks through which its controller reads and changes data, and
 * the screen that uses them. profileSources gathers the services in one shared bundle; the
 * callbacks that need it hold a share, and keptWhileRunning is given the bundle with the task so
 * that it outlasts the work. The reader journey and the update check are reached through
 * AppServices::current() instead. makeProfileTab then moves the sources into the screen and
 * returns it with a separate start function, so building the tab and starting it are two steps.
 */
#include "app/shell/pages/profile_pages.h"

#include "app/platform/system/startup_probe.h"
#include "app/screens/profile/profile_screen.h"
#include "app/services/account/profile_book_removal.h"
#include "app/services/account/profile_collections.h"
#include "app/services/account/profile_service.h"
#include "app/services/account/profile_texts.h"
#include "app/services/account/user_service.h"
#include "app/services/ai_hub/article_ai_service.h"
#include "app/services/books/book_local_db.h"
#include "app/services/books/book_service.h"
#include "app/services/courses/course_service.h"
#include "app/services/media/media_progress_service.h"
#include "app/services/progress/reader_journey_service.h"
#include "app/services/update/update_service.h"
#include "app/shell/app_services.h"
#include "app/shell/pages/kept_while_running.h"
#include "app/utils/errors/user_error.h"

#include <QDebug>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// The owner's services the profile reads through, and the profile's own overview over them.
struct ProfileOwnedServices {
    explicit ProfileOwnedServices(AppServices &owner)
        : user(owner.users())
        , books(owner.books())
        , courses(owner.courses())
        , media(owner.mediaProgress())
    {
    }

    // References only: the owner has to outlive the last copy of the bundle, whether a callback or
    // a running task holds it.
    UserService &user;
    BookService &books;
    CourseService &courses;
    MediaProgressService &media;
    // Taken from the current services rather than from the owner passed in, so these must be in
    // place before the bundle is made.
    ArticleAiService &ai = AppServices::current().articleAi();
    ProfileService profile;
    // Members are initialised in the order of their declaration, and this one uses books, so books
    // has to stay above it.
    ProfileBookRemoval removal {books, BookLocalDb::instance(), &AppServices::current().journey()};
};

// Takes the shared pointer by value, so the coroutine itself keeps the bundle alive across its
// waits.
QCoro::Task<ProfileLocalStats> loadProfileLocalStats(std::shared_ptr<ProfileOwnedServices> services)
{
    ReaderJourneyService &journey = AppServices::current().journey();
    MediaProgressService &media = services->media;
    // All six start before the first wait.
    QCoro::Task<ArticleActionSnapshot> snapshot = journey.loadActionSnapshot();
    QCoro::Task<QList<BookModel>> books
        = ProfileCollections::collectDownloadedReadingBooks(BookLocalDb::instance(), services->books);
    QCoro::Task<QList<LikedArticleEntry>> liked = journey.loadLikedArticles();
    QCoro::Task<QList<SavedArticleEntry>> saved = journey.loadSavedArticles();
    QCoro::Task<QList<MediaProgressEntry>> continuing = media.loadContinueWatching();
    QCoro::Task<MediaProgressSummary> summary = media.loadSummary();
    // The waits follow one another, but the tasks overlap because they are already started. If one
    // throws, the function ends there and no partly filled stats are returned.
    ProfileLocalStats stats;
    stats.snapshot = co_await std::move(snapshot);
    stats.downloadedBooks = co_await std::move(books);
    stats.likedArticles = co_await std::move(liked);
    stats.savedArticles = co_await std::move(saved);
    stats.continueEntries = co_await std::move(continuing);
    stats.mediaSummary = co_await std::move(summary);
    co_return stats;
}

// Reads both figures from what the journey has cached. Each is optional, so one may be present
// without the other.
QCoro::Task<ProfileReaderFigures> loadCachedReaderFigures()
{
    ReaderJourneyService &journey = AppServices::current().journey();
    QCoro::Task<std::optional<ReaderInsight>> insight = journey.loadCachedInsight();
    QCoro::Task<std::optional<ReaderLeaderboard>> board = journey.loadCachedLeaderboard();
    ProfileReaderFigures figures;
    figures.insight = co_await std::move(insight);
    figures.leaderboard = co_await std::move(board);
    co_return figures;
}

// Has the shape of loadCachedReaderFigures but fetches instead of reading the cache. An absent
// figure stays empty, while an exception from either wait loses both.
QCoro::Task<ProfileReaderFigures> fetchReaderFigures()
{
    ReaderJourneyService &journey = AppServices::current().journey();
    QCoro::Task<std::optional<ReaderInsight>> insight = journey.fetchInsights();
    QCoro::Task<std::optional<ReaderLeaderboard>> board = journey.fetchLeaderboard();
    ProfileReaderFigures figures;
    figures.insight = co_await std::move(insight);
    figures.leaderboard = co_await std::move(board);
    co_return figures;
}

// Chooses, within removeArticle, between the liked and the saved variant of the journey calls,
// action names and messages, so that both removals keep the same order of steps.
enum class ArticleList { Liked, Saved };

// The local flag and list first, then the action memory; the server follows in the background.
QCoro::Task<> removeArticle(ArticleList list, QString articleId, QString title, std::optional<qint64> readPercent,
    std::optional<ordered_json> metadata)
{
    ReaderJourneyService &journey = AppServices::current().journey();
    // The trimmed form is used for the local flag, the action memory and the server alike, so " a1
    // " and "a1" mean the same article in all three.
    const QString id = articleId.trimmed();
    const bool liked = list == ArticleList::Liked;
    try {
        // The false clears the flag. Missing metadata is passed as an empty object rather than as
        // null.
        QCoro::Task<> flagging = liked
            ? journey.setArticleLikedLocal(id, title, false, metadata.value_or(ordered_json::object()))
            : journey.setArticleSavedLocal(id, title, false, metadata.value_or(ordered_json::object()));
        co_await std::move(flagging);
        // Stays an empty object when the percentage is unknown; a known 40 gives {"readPercent":
        // 40}, so an unknown value is not mistaken for 0.
        ordered_json memory = ordered_json::object();
        if (readPercent)
            memory["readPercent"] = *readPercent;
        QCoro::Task<> remembering = journey.recordLocalAction(liked ? u"dislike"_s : u"unsave"_s, id, title, memory,
            liked ? u"profile_liked_dislike"_s : u"profile_saved_unsave"_s);
        co_await std::move(remembering);
    } catch (const std::exception &error) {
        // Reached when either local step fails, also when the flag is already cleared and only the
        // action memory failed. The throw below leaves the function before the server is told.
        qDebug().noquote() << (liked ? ProfileTexts::likedRemoveFailedLog : ProfileTexts::savedRemoveFailedLog)
                + QString::fromUtf8(error.what());
        throw UserError((liked ? ProfileTexts::likedRemoveFailed : ProfileTexts::savedRemoveFailed)
            + QString::fromUtf8(error.what()));
    }
    // Not waited for: its outcome is not looked at.
    liked ? journey.toggleArticleLike(id, false) : journey.toggleArticleSave(id, false);
}

} // namespace

namespace profilePages {

ProfileController::Sources profileSources(AppServices &owner)
{
    // One bundle for the whole set: the callbacks below copy the pointer, not the services, so
    // they share a single ProfileService and a single removal.
    auto services = std::make_shared<ProfileOwnedServices>(owner);
    ProfileController::Sources sources;
    sources.loadLocalUser = [services] { return keptWhileRunning(services, services->user.loadLocalUserData()); };
    sources.fetchCurrentUser = [services] { return keptWhileRunning(services, services->user.getCurrentUser()); };
    // Needs no keptWhileRunning, because the coroutine called here holds its own share of the
    // bundle.
    sources.loadLocalStats = [services] { return loadProfileLocalStats(services); };
    sources.loadCachedOverview
        = [services] { return keptWhileRunning(services, services->profile.loadCachedOverview()); };
    sources.fetchOverview = [services] { return keptWhileRunning(services, services->profile.fetchOverview()); };
    sources.package = [] {
        const StartupProbe::PackageInfo package = StartupProbe::installedPackage();
        return std::pair(package.version, package.buildNumber);
    };
    // Only force is the caller's choice; ignoreDismissed is set for every check made from the
    // profile.
    sources.checkForUpdates = [](bool force) {
        return AppServices::current().updates().checkForUpdates({.force = force, .ignoreDismissed = true});
    };
    sources.logout = [services] { return keptWhileRunning(services, services->user.logout()); };
    sources.deleteAccount = [services] { return keptWhileRunning(services, services->user.deleteAccount()); };
    // The entry ends when this lambda returns, while the removal may still be running;
    // removeArticle takes its arguments by value and so has its own copies.
    sources.removeLikedArticle = [](LikedArticleEntry entry) {
        return removeArticle(
            ArticleList::Liked, entry.articleId, entry.articleTitle, entry.readPercent, entry.metadata);
    };
    sources.removeSavedArticle = [](SavedArticleEntry entry) {
        return removeArticle(
            ArticleList::Saved, entry.articleId, entry.articleTitle, entry.readPercent, entry.metadata);
    };
    sources.deleteDownloadedBook = [services](BookModel book) {
        return keptWhileRunning(services, services->removal.deleteDownloadedBook(std::move(book)));
    };
    sources.loadCachedReaderFigures = [] { return loadCachedReaderFigures(); };
    sources.fetchReaderFigures = [] { return fetchReaderFigures(); };
    // Joins two streams, the journey's local actions and the media progress, into one notice
    // without details. The media service is captured as a bare address, so the owner has to be
    // alive when this is called.
    sources.watchLocalChanges = [media = &owner.mediaProgress()](std::function<void()> listener) {
        // Shared so that both subscriptions call the same listener object, which lives as long as
        // either of them holds it.
        auto shared = std::make_shared<std::function<void()>>(std::move(listener));
        auto journey = std::make_shared<Subscription>(
            AppServices::current().journey().localActionsChanged().listen([shared](const auto &) { (*shared)(); }));
        auto progress
            = std::make_shared<Subscription>(media->changes().listen([shared](const auto &) { (*shared)(); }));
        // Cancelling the returned subscription has to end both; cancelling just one would leave
        // the listener being called from the other stream.
        return Subscription([journey, progress] {
            journey->cancel();
            progress->cancel();
        });
    };
    // The listener is told that the session changed but not how, so it has to read the user again
    // to find out.
    sources.watchSessionChanges = [services](std::function<void()> listener) {
        return services->user.sessionChanges().listen([listener](const SessionChange &) { listener(); });
    };
    sources.fetchCourse = [services](QString courseId) {
        return keptWhileRunning(services, services->courses.getCourseById(courseId));
    };
    sources.ai.start
        = [services](int count) { return keptWhileRunning(services, services->ai.startGeneration(count)); };
    sources.ai.fetchStatus
        = [services](QString jobId) { return keptWhileRunning(services, services->ai.fetchJobStatus(jobId)); };
    return sources;
}

HomePage::ProfileTab makeProfileTab(HomePage::ProfileTabInputs inputs)
{
    // The parent given here owns the screen in the usual Qt way; the returned pointer does not.
    auto *screen = new ProfileScreen(*inputs.clock, std::move(inputs.sources), inputs.parent);
    // Support and reminders are optional, and the screen is left without either one when the page
    // has none.
    if (inputs.support)
        screen->setSupport(*inputs.support);
    if (inputs.readingReminders)
        screen->setReadingReminders(inputs.readingReminders);
    // The start function may be kept longer than the screen. The QPointer turns null when the
    // screen is destroyed, and a late start then does nothing.
    QPointer<ProfileScreen> started = screen;
    return {screen, [started] {
                if (started)
                    started->start();
            }};
}

} // namespace profilePages
