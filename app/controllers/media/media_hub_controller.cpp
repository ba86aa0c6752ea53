#include "app/controllers/media/media_hub_controller.h"

#include "app/config/installed_sanitizers.h"
#include "app/controllers/media/media_hub_texts.h"
#include "app/controllers/media/media_upload_registration.h"
#include "app/services/account/auth_required_exception.h"
#include "app/services/books/home_discovery_selection.h"
#include "app/services/media/catalogue_book_summary_service.h"
#include "app/services/media/media_catalogue_cache.h"
#include "app/services/media/uploaded_media_merge.h"
#include "app/services/recommendations/recommendation_ranking.h"
#include "app/storage/kv_store.h"
#include "app/utils/async/clock.h"

#include <QDebug>
#include <QHash>
#include <algorithm>

namespace {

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
    QString text = QString::fromUtf8(error.what());
    if (const auto *userError = dynamic_cast<const UserError *>(&error))
        text = userError->message();
    const qsizetype at = text.indexOf(u"Exception: "_s);
    if (at >= 0)
        text.remove(at, 11);
    return text;
}

QDateTime hubCourseDate(const Course &course, const QDateTime &now)
{
    if (course.createdAt && course.createdAt->isValid())
        return *course.createdAt;
    if (course.updatedAt && course.updatedAt->isValid())
        return *course.updatedAt;
    return now;
}

QString hubTrimmed(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

} // namespace

MediaHubController::MediaHubController(Dependencies dependencies, std::optional<UserModel> user,
    MediaHubDialogs &dialogs, std::function<void(QList<MediaBookSummary>)> onBookSummaries)
    : m_deps(std::move(dependencies))
    , m_dialogs(dialogs)
    , m_onBookSummaries(std::move(onBookSummaries))
    , m_currentUser(std::move(user))
    , m_dailyDiscoveryDay(m_deps.clock.nowLocal())
{
}

MediaHubController::~MediaHubController()
{
    *m_alive = false;
}

void MediaHubController::dispose()
{
    *m_alive = false;
    m_progressSubscription.cancel();
}

void MediaHubController::changed()
{
    if (m_onChanged)
        m_onChanged();
}

void MediaHubController::launch(QCoro::Task<> task)
{
    m_started.push_back(hubLoggingFailures(std::move(task)));
}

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

bool MediaHubController::canUploadVideo() const
{
    return m_currentUser && (m_currentUser->isAdmin() || m_currentUser->isEditor());
}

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
    QCoro::Task<> catalogue = restoreCachedMediaHub();
    QCoro::Task<> uploads = restoreUploadedVideos();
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

QCoro::Task<> MediaHubController::restoreUploadedVideos()
{
    const std::shared_ptr<bool> alive = m_alive;
    try {
        const std::shared_ptr<KvStore> store = co_await m_deps.openStore();
        if (!*alive)
            co_return;
        const std::optional<QString> text = store->getString(MediaCatalogueCache::kUploadsKey);
        if (!text || text->trimmed().isEmpty())
            co_return;
        const std::optional<ordered_json> root = json::parse(text->toStdString());
        if (!root || !root->is_array())
            co_return;
        QList<UploadedMediaItem> kept;
        const QDateTime now = m_deps.clock.nowLocal();
        for (const ordered_json &element : *root) {
            if (!element.is_object())
                continue;
            UploadedMediaItem item = UploadedMediaItem::fromJson(element, now);
            if (item.shouldAppearForCountry(std::nullopt))
                kept.append(std::move(item));
        }
        if (kept.isEmpty())
            co_return;
        const QString encoded = MediaCatalogueCache::encodeUploads(kept);
        m_uploadedVideos = dedupeUploadedVideos(kept + m_uploadedVideos);
        changed();
        publishBookSummaries();
        if (encoded != *text)
            co_await store->setString(MediaCatalogueCache::kUploadsKey, encoded);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[MediaHub] uploads not restored:" << error.what();
    }
}

QCoro::Task<> MediaHubController::persistUploadedVideos()
{
    try {
        const QString encoded = MediaCatalogueCache::encodeUploads(m_uploadedVideos);
        const std::shared_ptr<KvStore> store = co_await m_deps.openStore();
        co_await store->setString(MediaCatalogueCache::kUploadsKey, encoded);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[MediaHub] uploads not stored:" << error.what();
    }
}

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
        m_isLoading = m_uploadedVideos.isEmpty();
        m_loadError.reset();
        changed();
    }
    try {
        QList<Course> courses = m_courses;
        QStringList ids = m_recommendedMediaIds;
        std::optional<QString> courseError;
        const auto getCourses = m_deps.getCourses;
        const auto fetchFeed = m_deps.fetchDailyFeed;
        QList<MediaCategoryOption> categories = co_await loadConfiguredMediaCategories();
        try {
            QList<Course> fetched = co_await getCourses(kCoursePageSize);
            fetched.removeIf([](const Course &course) { return !course.isPublished; });
            courses = std::move(fetched);
        } catch (const std::exception &error) {
            courseError = hubFailureText(error);
        }
        try {
            const std::optional<RecommendationFeedResult> feed = co_await fetchFeed();
            if (feed) {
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
            m_loadError = m_uploadedVideos.isEmpty() ? courseError : std::nullopt;
            changed();
            publishBookSummaries();
            if (!ranked.isEmpty())
                launch(persistCachedMediaHub(ranked, ids));
            if (canSeePlatformNames() && m_deps.agedCourseCleanup)
                co_await cleanUpAgedCourses(ranked);
        }
    } catch (const std::exception &error) {
        if (*alive) {
            m_isLoading = false;
            m_loadError = m_uploadedVideos.isEmpty() ? std::optional<QString>(hubFailureText(error)) : std::nullopt;
            changed();
        }
    }
    if (!*alive)
        co_return;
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
        const qint64 days = hubCourseDate(course, now).secsTo(now) / 86400;
        if (days == kCleanupAgeDays)
            aged.append(course);
    }
    if (aged.isEmpty())
        co_return;
    const auto remove = m_deps.deleteCourse;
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

QList<UploadedMediaItem> MediaHubController::dedupeUploadedVideos(const QList<UploadedMediaItem> &items)
{
    QSet<QString> ids;
    QSet<QString> sources;
    QList<UploadedMediaItem> kept;
    for (const UploadedMediaItem &item : items) {
        if (kept.size() >= MediaCatalogueCache::kMaxUploads)
            break;
        if (ids.contains(item.id))
            continue;
        const QStringList addresses {hubTrimmed(item.previewUrl), hubTrimmed(item.youtubeUrl),
            hubTrimmed(item.tencentUrl), hubTrimmed(item.fallbackMediaUrl)};
        const bool hasAddress = std::any_of(
            addresses.cbegin(), addresses.cend(), [](const QString &address) { return !address.isEmpty(); });
        const QString source = item.mediaType + u'|' + addresses.join(u'|');
        if (hasAddress && sources.contains(source))
            continue;
        ids.insert(item.id);
        if (hasAddress)
            sources.insert(source);
        kept.append(item);
    }
    std::stable_sort(kept.begin(), kept.end(),
        [](const UploadedMediaItem &a, const UploadedMediaItem &b) { return a.uploadedAt > b.uploadedAt; });
    return kept;
}

bool MediaHubController::isCourseContentUpload(const UploadedMediaItem &item) const
{
    if (m_courseContentMediaIds.isEmpty() && m_courseContentTitles.isEmpty())
        return false;
    const QString title = UploadedMediaMerge::normalizeTitle(item.title);
    if (title.size() >= 4 && m_courseContentTitles.contains(title))
        return true;
    QSet<QString> candidates;
    UploadedMediaMerge::addMediaIdCandidates(
        candidates, {item.id, item.youtubeUrl, item.tencentUrl, item.fallbackMediaUrl, item.previewUrl});
    return std::any_of(candidates.cbegin(), candidates.cend(),
        [this](const QString &candidate) { return m_courseContentMediaIds.contains(candidate); });
}

QList<UploadedMediaItem> MediaHubController::visibleUploadedVideos() const
{
    QList<UploadedMediaItem> visible;
    for (const UploadedMediaItem &item : m_uploadedVideos) {
        if (!item.belongsToCourse() && !isCourseContentUpload(item) && item.shouldAppearForCountry(m_countryCode))
            visible.append(item);
    }
    return visible;
}

void MediaHubController::publishBookSummaries()
{
    if (m_holdBookSummaries || !mounted() || !m_onBookSummaries)
        return;
    m_onBookSummaries(MediaBookSummary::fromCatalog(m_courses, visibleUploadedVideos()));
}

QCoro::Task<std::optional<QString>> MediaHubController::resolveUploadToken()
{
    try {
        const std::optional<QString> token = co_await m_deps.authToken();
        if (!token || token->trimmed().isEmpty())
            co_return std::nullopt;
        co_return token->trimmed();
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<> MediaHubController::syncUploadedVideoStatuses()
{
    const std::shared_ptr<bool> alive = m_alive;
    const auto fetchList = m_deps.fetchMediaList;
    const QString siteOrigin = m_deps.siteOrigin;
    Clock &clock = m_deps.clock;
    try {
        std::optional<QString> token = co_await resolveUploadToken();
        const HttpResponse reply = co_await fetchList(std::move(token));
        if (!*alive)
            co_return;
        const std::optional<ordered_json> root = reply.body.size() > CatalogueBookSummaryService::kMaxMediaListBytes
            ? std::nullopt
            : json::parseBody(QByteArrayView(reply.body));
        if (reply.status == 200 && root && root->is_array()) {
            QHash<QString, ordered_json> objects;
            QList<UploadedMediaItem> serverItems;
            const QDateTime now = clock.nowLocal();
            qsizetype read = 0;
            for (const ordered_json &element : *root) {
                if (++read > CatalogueBookSummaryService::kMediaListTake)
                    break; // no more than were asked for
                if (!element.is_object())
                    continue;
                const auto found = element.find("id");
                const QString id
                    = found == element.end() ? QString() : json::toString(*found).value_or(QString()).trimmed();
                if (id.isEmpty())
                    continue;
                objects.insert(id, element);
                serverItems.append(UploadedMediaItem::fromServerJson(element, now));
            }
            // Each reply works on the list as it is when the reply arrives.
            bool anyChange = false;
            QList<UploadedMediaItem> walked;
            QHash<QString, UploadedMediaItem> known;
            for (const UploadedMediaItem &item : std::as_const(m_uploadedVideos)) {
                UploadedMediaItem next = item;
                if (const auto object = objects.constFind(item.id); object != objects.cend()) {
                    next = UploadedMediaMerge::mergeServerState(item, *object, siteOrigin);
                    anyChange = anyChange || !UploadedMediaMerge::itemsEqual(next, item);
                }
                if (!known.contains(next.id))
                    known.insert(next.id, next);
                walked.append(std::move(next));
            }
            QList<UploadedMediaItem> sequence;
            for (const UploadedMediaItem &item : std::as_const(serverItems))
                sequence.append(known.contains(item.id) ? known.value(item.id) : item);
            sequence.append(walked);
            const QList<UploadedMediaItem> deduped = dedupeUploadedVideos(sequence);
            if (anyChange || deduped.size() != m_uploadedVideos.size()) {
                m_uploadedVideos = deduped;
                if (*alive)
                    changed();
                co_await persistUploadedVideos();
            }
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << "[MediaHub] sync failed:" << sanitizeDiagnosticText(QString::fromUtf8(error.what()));
    }
    if (!*alive)
        co_return;
    publishBookSummaries();
    launch(refreshCourseContentMediaIds());
}

QCoro::Task<> MediaHubController::refreshCourseContentMediaIds()
{
    if (m_isRefreshingCourseContentIds || m_courses.isEmpty() || m_uploadedVideos.isEmpty())
        co_return;
    m_isRefreshingCourseContentIds = true;
    const std::shared_ptr<bool> alive = m_alive;
    const auto getCourseById = m_deps.getCourseById;
    const QList<Course> courses = m_courses;
    QSet<QString> ids;
    QSet<QString> titles;
    try {
        for (const Course &listed : courses) {
            Course course = listed;
            const QList<CourseSection> sections = listed.sections.value_or(QList<CourseSection>());
            const bool hasSectionContents
                = std::any_of(sections.cbegin(), sections.cend(), [](const CourseSection &section) {
                      return !section.contents.value_or(QList<CourseContent>()).isEmpty();
                  });
            const bool hasContents
                = !listed.standaloneContents.value_or(QList<CourseContent>()).isEmpty() || hasSectionContents;
            if (!hasContents && !listed.courseId.trimmed().isEmpty()) {
                try {
                    QCoro::Task<std::optional<Course>> fetching = getCourseById(listed.courseId.trimmed());
                    std::optional<Course> fetched = co_await std::move(fetching);
                    if (fetched)
                        course = std::move(*fetched);
                } catch (const std::exception &) {
                    // The listed course stands.
                }
            }
            QList<CourseContent> contents = course.standaloneContents.value_or(QList<CourseContent>());
            for (const CourseSection &section : course.sections.value_or(QList<CourseSection>()))
                contents.append(section.contents.value_or(QList<CourseContent>()));
            for (const CourseContent &content : contents) {
                UploadedMediaMerge::addMediaIdCandidates(
                    ids, {content.mediaFileId, content.contentId, content.videoUrl, content.contentUrl});
                const QString title = UploadedMediaMerge::normalizeTitle(content.title);
                if (title.size() >= 4)
                    titles.insert(title);
            }
        }
    } catch (...) {
        if (*alive)
            m_isRefreshingCourseContentIds = false;
        throw;
    }
    if (!*alive)
        co_return;
    qDebug().noquote() << "[MediaHub] course-content ids=" << ids.size() << "titles=" << titles.values().join(u", "_s)
                       << "courses=" << courses.size();
    QStringList uploads;
    for (const UploadedMediaItem &item : std::as_const(m_uploadedVideos))
        uploads.append(u'"' + item.title + u"\"#"_s + item.id);
    qDebug().noquote() << "[MediaHub] uploads=" << uploads.join(u" | "_s);
    if (ids != m_courseContentMediaIds || titles != m_courseContentTitles) {
        m_courseContentMediaIds = ids;
        m_courseContentTitles = titles;
        changed();
        publishBookSummaries();
    }
    m_isRefreshingCourseContentIds = false;
}

QString MediaHubController::deleteMediaQuestion(const UploadedMediaItem &item)
{
    const bool audio = item.mediaType == u"audio"_s;
    QStringList platforms;
    if (!hubTrimmed(item.youtubeUrl).isEmpty())
        platforms.append(u"YouTube"_s);
    if (!hubTrimmed(item.tencentUrl).isEmpty())
        platforms.append(u"Tencent"_s);
    const QString tail = platforms.isEmpty()
        ? MediaHubTexts::deletedFromServer
        : MediaHubTexts::fromServerAnd + platforms.join(u" / "_s) + MediaHubTexts::deletedFromPlatforms;
    return u'"' + item.title + u"\" "_s + (audio ? MediaHubTexts::audioNoun : MediaHubTexts::videoNoun)
        + MediaHubTexts::ifWeDelete + tail;
}

QCoro::Task<> MediaHubController::confirmDeleteUploadedMedia(UploadedMediaItem item)
{
    if (!canUploadVideo() || !mounted())
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    // The question is made before the wait: g++ 12 may destroy a temporary of an awaited expression twice.
    MediaHubConfirmation question {MediaHubTexts::deleteMediaTitle, deleteMediaQuestion(item), MediaHubTexts::cancel,
        MediaHubTexts::deleteForGood};
    QCoro::Task<bool> asking = m_dialogs.confirm(std::move(question));
    const bool confirmed = co_await std::move(asking);
    if (confirmed && *alive)
        co_await deleteUploadedMedia(std::move(item));
}

QCoro::Task<bool> MediaHubController::deleteUploadedMedia(UploadedMediaItem item)
{
    if (!canUploadVideo() || !mounted())
        co_return false;
    const std::shared_ptr<bool> alive = m_alive;
    MediaHubDialogs &dialogs = m_dialogs;
    const auto deleteUpload = m_deps.deleteMediaUpload;
    const auto clearEntry = m_deps.clearProgressEntry;
    const bool audio = item.mediaType == u"audio"_s;
    try {
        const std::optional<QString> token = co_await m_deps.authToken();
        QCoro::Task<> deleting = deleteUpload(item.id, token);
        co_await std::move(deleting);
        if (!*alive)
            co_return false;
        m_uploadedVideos.removeIf([&item](const UploadedMediaItem &held) { return held.id == item.id; });
        changed();
        co_await persistUploadedVideos();
        QCoro::Task<> clearingAudio = clearEntry(u"uploaded-audio"_s, item.id);
        co_await std::move(clearingAudio);
        QCoro::Task<> clearingVideo = clearEntry(u"uploaded-video"_s, item.id);
        co_await std::move(clearingVideo);
        if (*alive)
            dialogs.showMessage(audio ? MediaHubTexts::audioDeleted : MediaHubTexts::videoDeleted);
        co_return true;
    } catch (const AuthRequiredException &) {
        if (*alive)
            dialogs.showMessage(MediaHubTexts::signInToDelete, kMessageDuration);
    } catch (const UserError &error) {
        if (*alive)
            dialogs.showMessage(MediaHubTexts::mediaNotDeleted + u"Exception: "_s + error.message());
    } catch (const std::exception &error) {
        if (*alive)
            dialogs.showMessage(
                MediaHubTexts::mediaNotDeleted + sanitizeUserVisibleError(QString::fromUtf8(error.what())));
    }
    co_return false;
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

QCoro::Task<> MediaHubController::addUploadedMedia(UploadedMediaItem item)
{
    m_uploadedVideos = dedupeUploadedVideos(QList<UploadedMediaItem> {std::move(item)} + m_uploadedVideos);
    changed();
    co_await persistUploadedVideos();
    launch(syncUploadedVideoStatuses());
}

QList<MediaCatalogEntry> MediaHubController::courseCatalogEntries()
{
    const QDateTime now = m_deps.clock.nowUtc();
    const bool admin = canSeePlatformNames();
    QList<MediaCatalogEntry> entries;
    for (const Course &course : m_courses) {
        MediaCatalogEntry entry = MediaHubCatalog::courseEntry(course, m_configuredCategories, now);
        const std::function<void(Course)> open
            = entry.mediaType == u"audio"_s ? m_openers.openCourse : m_openers.openVideoCourse;
        if (open)
            entry.onOpen = [open, course] { open(course); };
        if (admin) {
            MediaHubController *self = this;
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
    const QString owner
        = m_currentUser && m_currentUser->id && !m_currentUser->id->isEmpty() ? *m_currentUser->id : u"guest"_s;
    const QString key = owner + u':' + HomeDiscoverySelection::dayKey(m_dailyDiscoveryDay);
    const QList<MediaCatalogEntry> candidates = courseCatalogEntries() + catalogEntries();
    if (candidates.isEmpty() || key == m_dailyDiscoveryKey || !m_deps.loadDailyReasons)
        co_return;
    m_dailyDiscoveryKey = key;
    QList<DailyDiscoveryCandidate> offered;
    for (qsizetype i = 0; i < candidates.size() && i < kDailyCandidateCount; ++i)
        offered.append(
            DailyDiscoveryCandidate {candidates[i].id, candidates[i].title, std::nullopt, candidates[i].description});
    QCoro::Task<DailyDiscoveryCopy> loading
        = m_deps.loadDailyReasons(std::move(offered), m_dailyDiscoveryDay, owner, u"media"_s);
    DailyDiscoveryCopy copy = co_await std::move(loading);
    if (!*alive || m_dailyDiscoveryKey != key)
        co_return;
    m_dailyDiscoveryCopy = std::move(copy);
    changed();
}

std::optional<MediaCatalogEntry> MediaHubController::dailyPick(
    const QList<MediaCatalogEntry> &entries, MediaPrimaryTab tab)
{
    QList<MediaCatalogEntry> candidates;
    for (const MediaCatalogEntry &entry : entries) {
        if (entry.isPlayable && entry.onOpen)
            candidates.append(entry);
    }
    if (candidates.isEmpty())
        return std::nullopt;
    const QString stored = m_dailyPickByTab.value(tab);
    auto pick = std::find_if(candidates.cbegin(), candidates.cend(),
        [&stored](const MediaCatalogEntry &entry) { return !stored.isEmpty() && entry.id == stored; });
    if (pick == candidates.cend())
        pick = candidates.cbegin() + (m_dailyDiscoveryDay.time().hour() / 3) % candidates.size();
    m_dailyPickByTab.insert(tab, pick->id);
    return *pick;
}

QCoro::Task<> MediaHubController::refreshFromPull()
{
    const std::shared_ptr<bool> alive = m_alive;
    co_await loadMediaHub();
    if (!*alive)
        co_return;
    const QDateTime now = m_deps.clock.nowLocal();
    if (HomeDiscoverySelection::slotKey(m_dailyDiscoveryDay) != HomeDiscoverySelection::slotKey(now)) {
        m_dailyDiscoveryDay = now;
        m_dailyPickByTab.clear();
        changed();
    }
}

QCoro::Task<> MediaHubController::openMediaUploadDialog(QString mediaType)
{
    if (!canUploadVideo() || m_isUploading || !mounted())
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    m_isUploading = true;
    changed();
    std::optional<MediaInsertResult> result;
    try {
        QCoro::Task<std::optional<MediaInsertResult>> dialog
            = m_dialogs.insertMedia(mediaType, [this] { return resolveUploadToken(); });
        result = co_await std::move(dialog);
    } catch (...) {
        if (*alive) {
            m_isUploading = false;
            changed();
        }
        throw;
    }
    if (!*alive)
        co_return;
    if (result) {
        registerUploadedVideo(*result);
        m_dialogs.showMessage(MediaUploadRegistration::snackBarMessage(*result));
        launch(loadMediaHub());
        launch(syncUploadedVideoStatuses());
    }
    m_isUploading = false;
    changed();
}

bool MediaHubController::registerUploadedVideo(const MediaInsertResult &result)
{
    std::optional<UploadedMediaItem> item = MediaUploadRegistration::uploadedItem(result, m_deps.clock, m_deps.api);
    if (!item || !mounted())
        return false;
    m_uploadedVideos = dedupeUploadedVideos(QList<UploadedMediaItem> {std::move(*item)} + m_uploadedVideos);
    changed();
    launch(persistUploadedVideos());
    return true;
}
