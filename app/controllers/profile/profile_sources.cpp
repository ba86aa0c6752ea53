/*
 * Builds the set of functions through which the profile controller reaches the application's
 * services. Most of them capture one shared ProfileOwnedServices and return a task that holds it
 * too, so a call under way outlives the sources that started it. Loads made of several parts start
 * all their tasks first and then collect the results. Removing a liked or saved article writes
 * locally first, and the server call is started only after both local steps succeed.
 */
#include "app/controllers/profile/profile_sources.h"

#include "app/platform/system/startup_probe.h"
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
#include "app/utils/errors/user_error.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace {

// The application's services the profile reads through, and the profile's own overview over them.
struct ProfileOwnedServices {
    // These four refer to process-wide instances and are not owned here; the profile and removal
    // members below are owned, and they are what the shared pointer has to keep alive.
    UserService &user = UserService::instance();
    BookService &books = BookService::instance();
    CourseService &courses = CourseService::instance();
    ArticleAiService &ai = ArticleAiService::instance();
    ProfileService profile;
    // Built from the books reference, so it must stay declared after it: members are initialised
    // in declaration order.
    ProfileBookRemoval removal {books, BookLocalDb::instance(), &ReaderJourneyService::instance()};
};

// Keeps the services alive until the task ends, even when the profile goes meanwhile.
template<typename T>
QCoro::Task<T> holding([[maybe_unused]] std::shared_ptr<ProfileOwnedServices> services, QCoro::Task<T> task)
{
    // A void task has no result to store, so it needs its own branch. In both, the services
    // parameter lives in the coroutine frame and is released only when the awaited task has
    // finished or thrown.
    if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
    } else {
        T value = co_await std::move(task);
        co_return value;
    }
}

QCoro::Task<ProfileLocalStats> loadProfileLocalStats(std::shared_ptr<ProfileOwnedServices> services)
{
    // A coroutine itself, with the services as a by-value parameter, so it keeps them alive
    // without going through holding().
    ReaderJourneyService &journey = ReaderJourneyService::instance();
    MediaProgressService &media = MediaProgressService::instance();
    // All six start before the first wait.
    QCoro::Task<ArticleActionSnapshot> snapshot = journey.loadActionSnapshot();
    // A QCoro task starts running when it is created, so the loads overlap; awaiting each call
    // where it is made would run them one after another.
    QCoro::Task<QList<BookModel>> books
        = ProfileCollections::collectDownloadedReadingBooks(BookLocalDb::instance(), services->books);
    QCoro::Task<QList<LikedArticleEntry>> liked = journey.loadLikedArticles();
    QCoro::Task<QList<SavedArticleEntry>> saved = journey.loadSavedArticles();
    QCoro::Task<QList<MediaProgressEntry>> continuing = media.loadContinueWatching();
    QCoro::Task<MediaProgressSummary> summary = media.loadSummary();
    // The order of the waits only decides the order of collecting. An exception from any of the
    // tasks leaves this function at its wait, so the caller gets complete stats or the error, not
    // a partly filled value.
    ProfileLocalStats stats;
    stats.snapshot = co_await std::move(snapshot);
    stats.downloadedBooks = co_await std::move(books);
    stats.likedArticles = co_await std::move(liked);
    stats.savedArticles = co_await std::move(saved);
    stats.continueEntries = co_await std::move(continuing);
    stats.mediaSummary = co_await std::move(summary);
    co_return stats;
}

QCoro::Task<ProfileReaderFigures> loadCachedReaderFigures()
{
    // Uses only the process-wide journey service, so there are no owned services to hold. Both
    // reads start before the first wait, and either may come back empty without affecting the
    // other.
    ReaderJourneyService &journey = ReaderJourneyService::instance();
    QCoro::Task<std::optional<ReaderInsight>> insight = journey.loadCachedInsight();
    QCoro::Task<std::optional<ReaderLeaderboard>> board = journey.loadCachedLeaderboard();
    ProfileReaderFigures figures;
    figures.insight = co_await std::move(insight);
    figures.leaderboard = co_await std::move(board);
    co_return figures;
}

QCoro::Task<ProfileReaderFigures> fetchReaderFigures()
{
    // Same shape as the cached load, but through the fetching calls; the results have the same
    // type, so the caller can put them in place of the cached figures.
    ReaderJourneyService &journey = ReaderJourneyService::instance();
    QCoro::Task<std::optional<ReaderInsight>> insight = journey.fetchInsights();
    QCoro::Task<std::optional<ReaderLeaderboard>> board = journey.fetchLeaderboard();
    ProfileReaderFigures figures;
    figures.insight = co_await std::move(insight);
    figures.leaderboard = co_await std::move(board);
    co_return figures;
}

enum class ArticleList { Liked, Saved };

// The local flag and list first, then the action memory; the server follows in the background.
QCoro::Task<> removeArticle(ArticleList list, QString articleId, QString title, std::optional<qint64> readPercent,
    std::optional<ordered_json> metadata)
{
    ReaderJourneyService &journey = ReaderJourneyService::instance();
    // The trimmed id is used for the flag, the action memory and the server call alike, so all
    // three speak of the same article.
    const QString id = articleId.trimmed();
    const bool liked = list == ArticleList::Liked;
    // Covers both local steps: if clearing the flag throws, no action is recorded, and a failure
    // in either one skips the server call below.
    try {
        // The false clears the flag, and absent metadata is passed as an empty object.
        QCoro::Task<> flagging = liked
            ? journey.setArticleLikedLocal(id, title, false, metadata.value_or(ordered_json::object()))
            : journey.setArticleSavedLocal(id, title, false, metadata.value_or(ordered_json::object()));
        co_await std::move(flagging);
        // Stays an empty object when the percent is unknown, so a missing value is not recorded as
        // 0.
        ordered_json memory = ordered_json::object();
        if (readPercent)
            memory["readPercent"] = *readPercent;
        // The action and its origin follow the list: a liked article records "dislike" from
        // "profile_liked_dislike", a saved one "unsave" from "profile_saved_unsave".
        QCoro::Task<> remembering = journey.recordLocalAction(liked ? u"dislike"_s : u"unsave"_s, id, title, memory,
            liked ? u"profile_liked_dislike"_s : u"profile_saved_unsave"_s);
        co_await std::move(remembering);
    } catch (const std::exception &error) {
        qDebug().noquote() << (liked ? ProfileTexts::likedRemoveFailedLog : ProfileTexts::savedRemoveFailedLog)
                + QString::fromUtf8(error.what());
        // Raised again as a UserError with a text for the list concerned, followed by the original
        // message. Exceptions not derived from std::exception pass through unchanged.
        throw UserError((liked ? ProfileTexts::likedRemoveFailed : ProfileTexts::savedRemoveFailed)
            + QString::fromUtf8(error.what()));
    }
    // Not waited for: its outcome is not looked at.
    liked ? journey.toggleArticleLike(id, false) : journey.toggleArticleSave(id, false);
}

} // namespace

ProfileController::Sources processProfileSources()
{
    // Made anew on each call, so two sets of sources share the process-wide services but not the
    // profile overview or the book removal.
    auto services = std::make_shared<ProfileOwnedServices>();
    ProfileController::Sources sources;
    // The capture keeps the services alive while the sources exist, and holding() while the task
    // runs; a running task needs the second, because the sources may be destroyed before it ends.
    sources.loadLocalUser = [services] { return holding(services, services->user.loadLocalUserData()); };
    sources.fetchCurrentUser = [services] { return holding(services, services->user.getCurrentUser()); };
    sources.loadLocalStats = [services] { return loadProfileLocalStats(services); };
    sources.loadCachedOverview = [services] { return holding(services, services->profile.loadCachedOverview()); };
    sources.fetchOverview = [services] { return holding(services, services->profile.fetchOverview()); };
    // Answers at once rather than through a task: the version and the build number, in that order.
    sources.package = [] {
        const StartupProbe::PackageInfo package = StartupProbe::installedPackage();
        return std::pair(package.version, package.buildNumber);
    };
    // The caller decides about force, while ignoreDismissed is set for both kinds of check.
    sources.checkForUpdates = [](bool force) {
        return UpdateService::instance().checkForUpdates({.force = force, .ignoreDismissed = true});
    };
    sources.logout = [services] { return holding(services, services->user.logout()); };
    sources.deleteAccount = [services] { return holding(services, services->user.deleteAccount()); };
    // The entry's fields are passed on as by-value coroutine parameters, so the removal does not
    // depend on the entry after this function returns.
    sources.removeLikedArticle = [](LikedArticleEntry entry) {
        return removeArticle(
            ArticleList::Liked, entry.articleId, entry.articleTitle, entry.readPercent, entry.metadata);
    };
    sources.removeSavedArticle = [](SavedArticleEntry entry) {
        return removeArticle(
            ArticleList::Saved, entry.articleId, entry.articleTitle, entry.readPercent, entry.metadata);
    };
    // The removal object is owned by the services, so the task must hold them until the deletion
    // has ended.
    sources.deleteDownloadedBook = [services](BookModel book) {
        return holding(services, services->removal.deleteDownloadedBook(std::move(book)));
    };
    sources.loadCachedReaderFigures = [] { return loadCachedReaderFigures(); };
    sources.fetchReaderFigures = [] { return fetchReaderFigures(); };
    // Joins two change streams into one listener call without details. The listener sits behind a
    // shared pointer, so both subscriptions call the same function object and not separate copies
    // of it.
    sources.watchLocalChanges = [](std::function<void()> listener) {
        auto shared = std::make_shared<std::function<void()>>(std::move(listener));
        auto journey = std::make_shared<Subscription>(
            ReaderJourneyService::instance().localActionsChanged().listen([shared](const auto &) { (*shared)(); }));
        auto media = std::make_shared<Subscription>(
            MediaProgressService::instance().changes().listen([shared](const auto &) { (*shared)(); }));
        // The caller gets a single subscription for the pair. Its function must cancel both: with
        // one left, the listener would still be called after the caller had stopped watching.
        return Subscription([journey, media] {
            journey->cancel();
            media->cancel();
        });
    };
    // The kind of session change is dropped; the listener learns only that one happened.
    sources.watchSessionChanges = [services](std::function<void()> listener) {
        return services->user.sessionChanges().listen([listener](const SessionChange &) { listener(); });
    };
    sources.fetchCourse
        = [services](QString courseId) { return holding(services, services->courses.getCourseById(courseId)); };
    // Starting gives the work to the service and fetchStatus asks about one job by its id; each
    // call holds the services for its own length only.
    sources.ai.start = [services](int count) { return holding(services, services->ai.startGeneration(count)); };
    sources.ai.fetchStatus
        = [services](QString jobId) { return holding(services, services->ai.fetchJobStatus(jobId)); };
    return sources;
}
