/*
 * Loads, ranks and deletes the hub's courses and turns courses and uploads into cards, through
 * coroutines that change one shared state and then report it with changed(). start() sets off the
 * user load, the cache restore followed by the network load, the progress read and the country
 * lookup side by side. A QCoro task begins to run as soon as it is called, so launch() keeps hold
 * of a task already under way and settle() waits for it. A coroutine can outlive the screen, so
 * those that write state copy m_alive before waiting and test the copy before touching members
 * again.
 */
#include "app/controllers/media/media_hub_controller.h"

#include "app/config/installed_sanitizers.h"
#include "app/controllers/media/media_hub_texts.h"
#include "app/controllers/media/media_hub_uploads.h"
#include "app/controllers/media/media_upload_registration.h"
#include "app/services/media/media_catalogue_cache.h"
#include "app/services/recommendations/recommendation_ranking.h"
#include "app/storage/kv_store.h"
#include "app/utils/async/clock.h"

#include <QDebug>
#include <QHash>
#include <algorithm>

namespace {

// Nobody handles the result of a background task, so its exception ends here as a log line.
// Without this, settle() would rethrow the first failure and leave the remaining tasks unawaited.
QCoro::Task<> hubLoggingFailures(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        qWarning().noquote() << "[MediaHub]" << sanitizeDiagnosticText(QString::fromUtf8(error.what()));
    }
}

// The failure's text without its first "Exception: ".
QString hubFailureText(const std::exception &error)
{
    // A UserError carries its own message, which takes the place of the what() text.
    QString text = QString::fromUtf8(error.what());
    if (const auto *userError = dynamic_cast<const UserError *>(&error))
        text = userError->message();
    // 11 is the length of "Exception: ", so "Exception: no network" becomes "no network". The two
    // numbers must change together with the searched text.
    const qsizetype at = text.indexOf(u"Exception: "_s);
    if (at >= 0)
        text.remove(at, 11);
    return text;
}

// Prefers the creation date, then the update date. A course with neither valid counts as made now,
// which sorts it as new in rankCourses and gives it an age of 0 days in cleanUpAgedCourses, so it
// is not deleted for lack of a date.
QDateTime hubCourseDate(const Course &course, const QDateTime &now)
{
    if (course.createdAt && course.createdAt->isValid())
        return *course.createdAt;
    if (course.updatedAt && course.updatedAt->isValid())
        return *course.updatedAt;
    return now;
}

} // namespace

// m_daily reads the loader and the clock from m_deps, not from the parameter, which has been moved
// from by then. This relies on m_deps being declared before m_daily in the class, since members
// are initialised in declaration order. Nothing is loaded until start() is called.
MediaHubController::MediaHubController(Dependencies dependencies, std::optional<UserModel> user,
    MediaHubDialogs &dialogs, std::function<void(QList<MediaBookSummary>)> onBookSummaries)
    : m_deps(std::move(dependencies))
    , m_dialogs(dialogs)
    , m_onBookSummaries(std::move(onBookSummaries))
    , m_currentUser(std::move(user))
    , m_daily(m_deps.loadDailyReasons, m_deps.clock.nowLocal())
{
}

// Coroutines still waiting hold their own reference to the flag, so they can read it after the
// controller is gone and return without using its members.
MediaHubController::~MediaHubController()
{
    *m_alive = false;
}

void MediaHubController::dispose()
{
    *m_alive = false;
    m_progressSubscription.cancel();
}

// Does not test mounted() itself. A coroutine that resumes from a wait has to check its copy of
// the flag before it calls this.
void MediaHubController::changed()
{
    if (m_onChanged)
        m_onChanged();
}

void MediaHubController::launch(QCoro::Task<> task)
{
    m_started.push_back(hubLoggingFailures(std::move(task)));
}

// Takes each task out of the list before waiting for it, because a running task may launch others:
// loadMediaHub, for example, adds three or so follow-ups. These land at the back of the vector and
// are awaited too, and no reference into the vector is held while it grows.
QCoro::Task<> MediaHubController::settle()
{
    while (!m_started.empty()) {
        QCoro::Task<> next = std::move(m_started.front());
        m_started.erase(m_started.begin());
        co_await std::move(next);
    }
}

void MediaHubController::start()
{
    if (m_deps.onProgressChanged) {
        // Subscribed before the first read below, so a change that arrives during that read causes
        // another one. The callback captures this; dispose() cancels the subscription.
        m_progressSubscription = m_deps.onProgressChanged([this] {
            if (mounted())
                launch(refreshResumeItems());
        });
    }
    launch(loadCurrentUser());
    launch(primeMediaHub());
    launch(refreshResumeItems());
    launch(loadCountryCode());
}

// Replaces the whole list on each run. Without a loader it returns at once and the list stays
// empty.
QCoro::Task<> MediaHubController::refreshResumeItems()
{
    if (!m_deps.loadProgressEntries)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<QList<MediaProgressEntry>> reading = m_deps.loadProgressEntries(kResumeEntries);
    QList<MediaProgressEntry> entries = co_await std::move(reading);
    if (!*alive)
        co_return;
    m_resumeEntries = std::move(entries);
    changed();
}

void MediaHubController::setUser(std::optional<UserModel> user)
{
    if (!mounted())
        return;
    m_currentUser = std::move(user);
    changed();
}

// Also guards the audio dialog and the delete action on upload cards, not just video uploads. With
// no user the answer is no.
bool MediaHubController::canUploadVideo() const
{
    return m_currentUser && (m_currentUser->isAdmin() || m_currentUser->isEditor());
}

// Serves as the general administrator check: deleting courses and the aged-course cleanup depend
// on it as well. Editors do not pass, although they may upload.
bool MediaHubController::canSeePlatformNames() const
{
    return m_currentUser && m_currentUser->isAdmin();
}

QCoro::Task<> MediaHubController::loadCurrentUser()
{
    const std::shared_ptr<bool> alive = m_alive;
    const Dependencies &deps = m_deps;
    const auto loadLocal = deps.loadLocalUser;
    const auto current = deps.currentUser;
    // The fallback in case of failure. If the first local read throws, the host's user stays; if
    // the current-user call throws, the local user just read stays. When that call succeeds but
    // returns no user, the local one is read again, as it may differ after the call.
    std::optional<UserModel> user = m_currentUser;
    try {
        user = co_await loadLocal();
        std::optional<UserModel> fresh = co_await current();
        if (fresh)
            user = std::move(fresh);
        else
            user = co_await loadLocal();
    } catch (const std::exception &error) {
        qDebug().noquote() << "[MediaHub] user load:" << sanitizeDiagnosticText(QString::fromUtf8(error.what()));
    }
    if (!*alive)
        co_return;
    m_currentUser = std::move(user);
    changed();
    launch(syncUploadedVideoStatuses());
}

QCoro::Task<> MediaHubController::loadCountryCode()
{
    const std::shared_ptr<bool> alive = m_alive;
    try {
        const std::optional<QString> code = co_await m_deps.detectCountryCode();
        if (!*alive)
            co_return;
        m_countryCode = code;
        changed();
    } catch (const std::exception &) {
        // The code stays unknown.
    }
}

QCoro::Task<> MediaHubController::primeMediaHub()
{
    const std::shared_ptr<bool> alive = m_alive;
    // Both restores are started before either is awaited, so they overlap. The network load waits
    // for both, which lets it see restored uploads when it decides whether to show the loading
    // state or an error.
    QCoro::Task<> catalogue = restoreCachedMediaHub();
    QCoro::Task<> uploads = m_uploads.restoreUploadedVideos();
    co_await std::move(catalogue);
    co_await std::move(uploads);
    if (!*alive)
        co_return;
    // Summaries built from half a restore would flicker in the host.
    m_holdBookSummaries = false;
    publishBookSummaries();
    co_await loadMediaHub();
}

QStringList MediaHubController::parseCachedStringList(const ordered_json &value)
{
    QStringList texts;
    if (!value.is_array())
        return texts;
    for (const ordered_json &element : value) {
        if (element.is_null())
            continue;
        // Trimming comes before the duplicate test, so the list " a1 ", null, "a1", "  " gives
        // just "a1".
        const QString text = json::toString(element).value_or(QString()).trimmed();
        if (!text.isEmpty() && !texts.contains(text))
            texts.append(text);
    }
    return texts;
}

QCoro::Task<> MediaHubController::restoreCachedMediaHub()
{
    const std::shared_ptr<bool> alive = m_alive;
    try {
        const std::shared_ptr<KvStore> store = co_await m_deps.openStore();
        if (!*alive)
            co_return;
        // There is no further wait from here to the end, so the one check of the flag above covers
        // all the writes below. A missing, unparsable or empty snapshot returns early and leaves
        // the loading state to the network load.
        const std::optional<QString> text = store->getString(MediaCatalogueCache::kSnapshotKey);
        if (!text || text->trimmed().isEmpty())
            co_return;
        const std::optional<ordered_json> root = json::parse(text->toStdString());
        if (!root || !root->is_object() || !root->contains("courses") || !(*root)["courses"].is_array())
            co_return;
        QList<Course> restored;
        for (const ordered_json &element : (*root)["courses"]) {
            if (!element.is_object())
                continue;
            Course course = Course::fromJson(element);
            if (!course.courseId.trimmed().isEmpty())
                restored.append(std::move(course));
        }
        // The ids are optional in the snapshot; without them the courses keep plain date order.
        const QStringList ids = root->contains("recommendedMediaIds")
            ? parseCachedStringList((*root)["recommendedMediaIds"])
            : QStringList();
        const QList<Course> ranked = rankCourses(restored, ids, m_deps.clock.nowLocal());
        if (ranked.isEmpty())
            co_return;
        // A load that answered first holds newer data.
        if (m_courses.isEmpty())
            m_courses = ranked;
        if (m_recommendedMediaIds.isEmpty() && !ids.isEmpty())
            m_recommendedMediaIds = ids;
        m_isLoading = false;
        changed();
    } catch (const std::exception &error) {
        qDebug().noquote() << "[MediaHub] snapshot not restored:" << error.what();
    }
}

// Writes the courses in ranked order and cuts the list at kMaxCourses, so the lowest ranked ones
// are dropped first. The text is complete before the store is opened, so later changes to the
// hub's lists cannot mix into it. A failure is logged and has no effect on the shown state.
QCoro::Task<> MediaHubController::persistCachedMediaHub(QList<Course> courses, QStringList ids)
{
    try {
        ordered_json snapshot = ordered_json::object();
        snapshot["updatedAtUtc"] = json::formatIsoUtc(m_deps.clock.nowUtc()).toStdString();
        ordered_json idList = ordered_json::array();
        for (const QString &id : ids)
            idList.push_back(id.toStdString());
        snapshot["recommendedMediaIds"] = std::move(idList);
        ordered_json list = ordered_json::array();
        for (qsizetype i = 0; i < courses.size() && i < MediaCatalogueCache::kMaxCourses; ++i)
            list.push_back(courses[i].toJson());
        snapshot["courses"] = std::move(list);
        const std::shared_ptr<KvStore> store = co_await m_deps.openStore();
        co_await store->setString(MediaCatalogueCache::kSnapshotKey, QString::fromStdString(snapshot.dump()));
    } catch (const std::exception &error) {
        qDebug().noquote() << "[MediaHub] snapshot not stored:" << error.what();
    }
}

QCoro::Task<QList<MediaCategoryOption>> MediaHubController::loadConfiguredMediaCategories()
{
    try {
        // Both requests are started before the first wait, so they run at the same time. The
        // result is all or nothing: if either fails, the categories of the other are given up too
        // and the list is empty.
        QCoro::Task<QList<MediaCategoryOption>> videoTask = m_deps.fetchCategories(u"video"_s);
        QCoro::Task<QList<MediaCategoryOption>> audioTask = m_deps.fetchCategories(u"audio"_s);
        QList<MediaCategoryOption> all = co_await std::move(videoTask);
        all.append(co_await std::move(audioTask));
        co_return all;
    } catch (const std::exception &) {
        co_return QList<MediaCategoryOption>();
    }
}

QList<Course> MediaHubController::rankCourses(
    const QList<Course> &courses, const QStringList &ids, const QDateTime &now)
{
    QList<Course> sorted = courses;
    // The same now is used for every comparison. Reading the clock inside the comparator would
    // give undated courses a shifting date and break the consistent ordering that the sort
    // requires. Courses equal in date and title keep their incoming order.
    std::stable_sort(sorted.begin(), sorted.end(), [&now](const Course &a, const Course &b) {
        const QDateTime first = hubCourseDate(a, now);
        const QDateTime second = hubCourseDate(b, now);
        if (first != second)
            return first > second;
        return a.title.toLower() < b.title.toLower();
    });
    if (ids.isEmpty())
        return sorted;
    return recommendationRanking::rankByIds(sorted, ids, [](const Course &course) { return course.courseId; });
}

QCoro::Task<> MediaHubController::loadMediaHub()
{
    const std::shared_ptr<bool> alive = m_alive;
    if (*alive) {
        // The loading state is shown only when there are no uploads to display in the meantime.
        m_isLoading = m_uploads.items().isEmpty();
        m_loadError.reset();
        changed();
    }
    try {
        // The present courses and ids are the starting values, so a failed course request or feed
        // keeps what is already on screen.
        QList<Course> courses = m_courses;
        QStringList ids = m_recommendedMediaIds;
        std::optional<QString> courseError;
        // Copied into the coroutine because they are called after waits, when the controller and
        // its m_deps may be gone.
        const auto getCourses = m_deps.getCourses;
        const auto fetchFeed = m_deps.fetchDailyFeed;
        QList<MediaCategoryOption> categories = co_await loadConfiguredMediaCategories();
        try {
            QList<Course> fetched = co_await getCourses(kCoursePageSize);
            // Unpublished courses are dropped here, before ranking, so they reach neither the
            // cards nor the snapshot.
            fetched.removeIf([](const Course &course) { return !course.isPublished; });
            courses = std::move(fetched);
        } catch (const std::exception &error) {
            courseError = hubFailureText(error);
        }
        try {
            const std::optional<RecommendationFeedResult> feed = co_await fetchFeed();
            if (feed) {
                // Course ids stand in only when the feed has no media ids. If both lists are
                // empty, the previous ids remain in force.
                const QStringList feedIds
                    = feed->recommendedMediaIds.isEmpty() ? feed->recommendedCourseIds : feed->recommendedMediaIds;
                if (!feedIds.isEmpty())
                    ids = feedIds;
            }
        } catch (const std::exception &) {
            // The previous order stays.
        }
        if (*alive) {
            const QList<Course> ranked = rankCourses(courses, ids, m_deps.clock.nowLocal());
            m_courses = ranked;
            m_recommendedMediaIds = ids;
            m_configuredCategories = categories;
            m_isLoading = false;
            // A failed course request is reported only when there are no uploads to show. Courses
            // kept from the cache do not suppress the message.
            m_loadError = m_uploads.items().isEmpty() ? courseError : std::nullopt;
            changed();
            publishBookSummaries();
            // An empty result is not written, so the stored snapshot survives for the next start.
            if (!ranked.isEmpty())
                launch(persistCachedMediaHub(ranked, ids));
            if (canSeePlatformNames() && m_deps.agedCourseCleanup)
                co_await cleanUpAgedCourses(ranked);
        }
    } catch (const std::exception &error) {
        if (*alive) {
            m_isLoading = false;
            m_loadError = m_uploads.items().isEmpty() ? std::optional<QString>(hubFailureText(error)) : std::nullopt;
            changed();
        }
    }
    if (!*alive)
        co_return;
    // Handed over a second time because the cleanup above may have removed courses since the
    // first.
    publishBookSummaries();
    launch(syncUploadedVideoStatuses());
    launch(loadDailyDiscoveryCopy());
}

QCoro::Task<> MediaHubController::cleanUpAgedCourses(QList<Course> ranked)
{
    const std::shared_ptr<bool> alive = m_alive;
    const QDateTime now = m_deps.clock.nowUtc();
    QList<Course> aged;
    for (const Course &course : ranked) {
        // Whole days by integer division: an age from 12,960,000 to 13,046,399 seconds gives 150.
        // A course of 151 days no longer matches, so one that was not deleted on its day is left
        // alone afterwards.
        const qint64 days = hubCourseDate(course, now).secsTo(now) / 86400;
        if (days == kCleanupAgeDays)
            aged.append(course);
    }
    if (aged.isEmpty())
        co_return;
    const auto remove = m_deps.deleteCourse;
    // Deletions are applied to a copy, and the shown list is replaced once at the end. A course
    // whose deletion throws is logged and stays in the copy, and the loop goes on with the next.
    QList<Course> working = ranked;
    for (const Course &course : aged) {
        try {
            QCoro::Task<bool> deleting = remove(course.courseId);
            co_await std::move(deleting);
            working.removeIf([&course](const Course &held) { return held.courseId == course.courseId; });
        } catch (const std::exception &error) {
            qWarning().noquote() << "Failed to auto-delete course: " + sanitizeDiagnosticText(hubFailureText(error));
        }
    }
    if (!*alive)
        co_return;
    m_courses = working;
    changed();
}

// Does nothing until primeMediaHub lifts the hold after both restores, even if a load finishes
// earlier.
void MediaHubController::publishBookSummaries()
{
    if (m_holdBookSummaries || !mounted() || !m_onBookSummaries)
        return;
    m_onBookSummaries(MediaBookSummary::fromCatalog(m_courses, visibleUploadedVideos()));
}

QCoro::Task<> MediaHubController::confirmDeleteCourse(Course course)
{
    if (!canSeePlatformNames() || !mounted())
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    MediaHubConfirmation question {MediaHubTexts::deleteCourseTitle,
        u'"' + course.title + u'"' + MediaHubTexts::courseIfWeDelete, MediaHubTexts::cancel,
        MediaHubTexts::deleteForGood};
    QCoro::Task<bool> asking = m_dialogs.confirm(std::move(question));
    const bool confirmed = co_await std::move(asking);
    // deleteCourse repeats the administrator check, since setUser may have changed the user while
    // the question was open.
    if (confirmed && *alive)
        co_await deleteCourse(std::move(course));
}

QCoro::Task<bool> MediaHubController::deleteCourse(Course course)
{
    if (!canSeePlatformNames() || !mounted())
        co_return false;
    const std::shared_ptr<bool> alive = m_alive;
    MediaHubDialogs &dialogs = m_dialogs;
    try {
        QCoro::Task<bool> deleting = m_deps.deleteCourse(course.courseId);
        co_await std::move(deleting);
        // Checked before the list is touched: the server call may return after the screen has
        // gone, and then neither state nor message may follow.
        if (!*alive)
            co_return false;
        // The snapshot keeps the course until the next load rewrites it.
        m_courses.removeIf([&course](const Course &held) { return held.courseId == course.courseId; });
        changed();
        dialogs.showMessage(MediaHubTexts::courseDeleted, kMessageDuration);
        co_return true;
    } catch (const std::exception &error) {
        if (*alive)
            dialogs.showMessage(MediaHubTexts::errorPrefix + sanitizeUserVisibleError(hubFailureText(error)));
    }
    co_return false;
}

QList<MediaCatalogEntry> MediaHubController::courseCatalogEntries()
{
    const QDateTime now = m_deps.clock.nowUtc();
    const bool admin = canSeePlatformNames();
    QList<MediaCatalogEntry> entries;
    for (const Course &course : m_courses) {
        MediaCatalogEntry entry = MediaHubCatalog::courseEntry(course, m_configuredCategories, now);
        // Audio opens through openCourse, any other type through openVideoCourse. The card keeps a
        // copy of the opener, so cards built earlier do not follow a later setOpeners.
        const std::function<void(Course)> open
            = entry.mediaType == u"audio"_s ? m_openers.openCourse : m_openers.openVideoCourse;
        if (open)
            entry.onOpen = [open, course] { open(course); };
        if (admin) {
            MediaHubController *self = this;
            // Holds a plain pointer to the controller, so the card's delete action may be run only
            // while the controller lives.
            entry.onDelete = [self, course] { self->launch(self->confirmDeleteCourse(course)); };
        }
        entries.append(std::move(entry));
    }
    MediaHubCatalog::sortEntries(entries, m_recommendedMediaIds);
    return MediaHubCatalog::filterBookSummaries(entries, m_courses, visibleUploadedVideos());
}

QList<MediaCatalogEntry> MediaHubController::catalogEntries()
{
    const QDateTime now = m_deps.clock.nowUtc();
    const QList<UploadedMediaItem> visible = visibleUploadedVideos();
    // Editors may delete uploads, whereas courseCatalogEntries offers deletion to administrators
    // alone.
    const bool canDelete = canUploadVideo();
    QList<MediaCatalogEntry> entries;
    for (const UploadedMediaItem &item : visible) {
        MediaCatalogEntry entry
            = MediaHubCatalog::uploadEntry(item, m_configuredCategories, m_countryCode, canSeePlatformNames(), now);
        if (entry.isPlayable && m_openers.openUpload) {
            const std::function<void(UploadedMediaItem)> open = m_openers.openUpload;
            entry.onOpen = [open, item] { open(item); };
        }
        if (canDelete) {
            MediaHubController *self = this;
            entry.onDelete = [self, item] { self->launch(self->confirmDeleteUploadedMedia(item)); };
        }
        entries.append(std::move(entry));
    }
    MediaHubCatalog::sortEntries(entries, m_recommendedMediaIds);
    return MediaHubCatalog::filterBookSummaries(entries, m_courses, visible);
}

QCoro::Task<> MediaHubController::loadDailyDiscoveryCopy()
{
    const std::shared_ptr<bool> alive = m_alive;
    // Part of the key that limits the request to once a day, so signing in under an id allows a
    // new request where "guest" has already been served.
    const QString owner
        = m_currentUser && m_currentUser->id && !m_currentUser->id->isEmpty() ? *m_currentUser->id : u"guest"_s;
    // Courses go before uploads, and loadCopy offers just the first 16 entries. With 10 course
    // cards and 10 upload cards, six uploads are included.
    QCoro::Task<bool> loading = m_daily.loadCopy(courseCatalogEntries() + catalogEntries(), owner, alive);
    const bool loaded = co_await std::move(loading);
    if (loaded && *alive)
        changed();
}

std::optional<MediaCatalogEntry> MediaHubController::dailyPick(
    const QList<MediaCatalogEntry> &entries, MediaPrimaryTab tab)
{
    return m_daily.pick(entries, tab);
}

QCoro::Task<> MediaHubController::refreshFromPull()
{
    const std::shared_ptr<bool> alive = m_alive;
    co_await loadMediaHub();
    if (!*alive)
        co_return;
    // Within the same slot the picks stay as they are, and the load has already reported its own
    // changes.
    if (m_daily.moveToSlotOf(m_deps.clock.nowLocal()))
        changed();
}

QCoro::Task<> MediaHubController::openMediaUploadDialog(QString mediaType)
{
    if (!canUploadVideo() || m_isUploading || !mounted())
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    // Set before the first wait, so a second call made while the dialog is open returns at the
    // check above.
    m_isUploading = true;
    changed();
    std::optional<MediaInsertResult> result;
    try {
        QCoro::Task<std::optional<MediaInsertResult>> dialog
            = m_dialogs.insertMedia(mediaType, [this] { return m_uploads.resolveUploadToken(); });
        result = co_await std::move(dialog);
    } catch (...) {
        // Clears the flag before passing the failure on; otherwise no further upload could be
        // opened.
        if (*alive) {
            m_isUploading = false;
            changed();
        }
        throw;
    }
    if (!*alive)
        co_return;
    if (result) {
        // Registered before the reload starts, so loadMediaHub already counts the new upload when
        // it sets the loading and error state.
        registerUploadedVideo(*result);
        m_dialogs.showMessage(MediaUploadRegistration::snackBarMessage(*result));
        launch(loadMediaHub());
        launch(syncUploadedVideoStatuses());
    }
    m_isUploading = false;
    changed();
}
