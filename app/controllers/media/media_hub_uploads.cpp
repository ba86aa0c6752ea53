/*
 * Keeps the hub's list of uploaded media in m_items: it restores the list from the store, merges
 * it with the server's, and adds and deletes entries. Merged lists pass through
 * dedupeUploadedVideos before the hub is told of the change. A sync ends by starting a refresh of
 * the ids and titles used in courses, and visibleUploadedVideos hides uploads that match them.
 * Work that waits may outlive the hub, so the longer coroutines copy its alive flag first and test
 * it before they touch members again.
 */
#include "app/controllers/media/media_hub_uploads.h"

#include "app/config/installed_sanitizers.h"
#include "app/controllers/media/media_hub_controller.h"
#include "app/controllers/media/media_hub_texts.h"
#include "app/controllers/media/media_upload_registration.h"
#include "app/services/account/auth_required_exception.h"
#include "app/services/media/catalogue_book_summary_service.h"
#include "app/services/media/media_catalogue_cache.h"
#include "app/services/media/uploaded_media_merge.h"
#include "app/storage/kv_store.h"
#include "app/utils/async/clock.h"

#include <QDebug>
#include <QHash>
#include <algorithm>

namespace {

// Absent and blank text both come back as an empty string, so callers need only one test.
QString uploadTrimmed(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

} // namespace

// Absent, blank or unreadable text, or a root that is not an array, leaves both the list and the
// store as they are.
QCoro::Task<> MediaHubUploads::restoreUploadedVideos()
{
    const std::shared_ptr<bool> alive = m_hub.m_alive;
    try {
        const std::shared_ptr<KvStore> store = co_await m_hub.m_deps.openStore();
        if (!*alive)
            co_return;
        const std::optional<QString> text = store->getString(MediaCatalogueCache::kUploadsKey);
        if (!text || text->trimmed().isEmpty())
            co_return;
        const std::optional<ordered_json> root = json::parse(text->toStdString());
        if (!root || !root->is_array())
            co_return;
        QList<UploadedMediaItem> kept;
        const QDateTime now = m_hub.m_deps.clock.nowLocal();
        for (const ordered_json &element : *root) {
            if (!element.is_object())
                continue;
            UploadedMediaItem item = UploadedMediaItem::fromJson(element, now);
            // An item that fails this test is also missing from the text encoded below, so the
            // rewrite removes it from the store, unless no item was kept at all.
            if (item.shouldAppearForCountry(std::nullopt))
                kept.append(std::move(item));
        }
        if (kept.isEmpty())
            co_return;
        const QString encoded = MediaCatalogueCache::encodeUploads(kept);
        // Stored items come first, and the first of two equal ids wins, so a stored item replaces
        // one already in memory.
        m_items = dedupeUploadedVideos(kept + m_items);
        m_hub.changed();
        m_hub.publishBookSummaries();
        // Written only when dropping items or encoding them again changed the text. From here on
        // only locals are used, so the hub may go away during the wait.
        if (encoded != *text)
            co_await store->setString(MediaCatalogueCache::kUploadsKey, encoded);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[MediaHub] uploads not restored:" << error.what();
    }
}

QCoro::Task<> MediaHubUploads::persistUploadedVideos()
{
    try {
        // Encoded before the first wait, so what is stored is the list as it was at the call. A
        // failure is only logged and the list in memory stands.
        const QString encoded = MediaCatalogueCache::encodeUploads(m_items);
        const std::shared_ptr<KvStore> store = co_await m_hub.m_deps.openStore();
        co_await store->setString(MediaCatalogueCache::kUploadsKey, encoded);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[MediaHub] uploads not stored:" << error.what();
    }
}

// The first of two duplicates wins, so callers put the copy they prefer in front. Items count as
// duplicates when they share an id, or the media type and all four addresses.
QList<UploadedMediaItem> MediaHubUploads::dedupeUploadedVideos(const QList<UploadedMediaItem> &items)
{
    QSet<QString> ids;
    QSet<QString> sources;
    QList<UploadedMediaItem> kept;
    for (const UploadedMediaItem &item : items) {
        // The limit cuts in input order, before the sort by date, so an item late in the input can
        // be dropped even if it is the newest.
        if (kept.size() >= MediaCatalogueCache::kMaxUploads)
            break;
        if (ids.contains(item.id))
            continue;
        const QStringList addresses {uploadTrimmed(item.previewUrl), uploadTrimmed(item.youtubeUrl),
            uploadTrimmed(item.tencentUrl), uploadTrimmed(item.fallbackMediaUrl)};
        const bool hasAddress = std::any_of(
            addresses.cbegin(), addresses.cend(), [](const QString &address) { return !address.isEmpty(); });
        // A video with only the YouTube address abc gives "video||abc||". Items with no address
        // are compared by id alone, otherwise all of them within a media type would count as one.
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

bool MediaHubUploads::isCourseContentUpload(const UploadedMediaItem &item) const
{
    if (m_courseContentMediaIds.isEmpty() && m_courseContentTitles.isEmpty())
        return false;
    // Titles shorter than 4 characters after normalizing are not compared;
    // refreshCourseContentMediaIds does not collect them either.
    const QString title = UploadedMediaMerge::normalizeTitle(item.title);
    if (title.size() >= 4 && m_courseContentTitles.contains(title))
        return true;
    QSet<QString> candidates;
    // Course contents go through the same function, so both sides are compared in the same form.
    UploadedMediaMerge::addMediaIdCandidates(
        candidates, {item.id, item.youtubeUrl, item.tencentUrl, item.fallbackMediaUrl, item.previewUrl});
    return std::any_of(candidates.cbegin(), candidates.cend(),
        [this](const QString &candidate) { return m_courseContentMediaIds.contains(candidate); });
}

// Computed from m_items at each call, so a new country code or new course ids take effect without
// a change to the list.
QList<UploadedMediaItem> MediaHubUploads::visibleUploadedVideos() const
{
    QList<UploadedMediaItem> visible;
    for (const UploadedMediaItem &item : m_items) {
        if (!item.belongsToCourse() && !isCourseContentUpload(item) && item.shouldAppearForCountry(m_hub.m_countryCode))
            visible.append(item);
    }
    return visible;
}

// An absent token, a blank one and a failed lookup all give nullopt, so a sync goes on without a
// token instead of stopping.
QCoro::Task<std::optional<QString>> MediaHubUploads::resolveUploadToken()
{
    try {
        const std::optional<QString> token = co_await m_hub.m_deps.authToken();
        if (!token || token->trimmed().isEmpty())
            co_return std::nullopt;
        co_return token->trimmed();
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<> MediaHubUploads::syncUploadedVideoStatuses()
{
    const std::shared_ptr<bool> alive = m_hub.m_alive;
    // fetchList is called after the token wait and before alive is tested, so it has to be a local
    // copy and not a read through the hub.
    const auto fetchList = m_hub.m_deps.fetchMediaList;
    const QString siteOrigin = m_hub.m_deps.siteOrigin;
    Clock &clock = m_hub.m_deps.clock;
    try {
        std::optional<QString> token = co_await resolveUploadToken();
        const HttpResponse reply = co_await fetchList(std::move(token));
        if (!*alive)
            co_return;
        // A body over the limit is not parsed and counts as unreadable, which leaves the list
        // unchanged.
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
            for (const UploadedMediaItem &item : std::as_const(m_items)) {
                UploadedMediaItem next = item;
                if (const auto object = objects.constFind(item.id); object != objects.cend()) {
                    next = UploadedMediaMerge::mergeServerState(item, *object, siteOrigin);
                    anyChange = anyChange || !UploadedMediaMerge::itemsEqual(next, item);
                }
                // The first local item with an id is the one kept for the server's place in the
                // sequence below.
                if (!known.contains(next.id))
                    known.insert(next.id, next);
                walked.append(std::move(next));
            }
            // Server order comes first, using the merged local item where there is one, and the
            // local items follow so that those the server did not list survive. With server items
            // A, B and local items B, C the sequence is A, B, B, C. With distinct addresses dedupe
            // makes that A, B, C, and 3 against 2 held items counts as a change.
            QList<UploadedMediaItem> sequence;
            for (const UploadedMediaItem &item : std::as_const(serverItems))
                sequence.append(known.contains(item.id) ? known.value(item.id) : item);
            sequence.append(walked);
            const QList<UploadedMediaItem> deduped = dedupeUploadedVideos(sequence);
            if (anyChange || deduped.size() != m_items.size()) {
                m_items = deduped;
                if (*alive)
                    m_hub.changed();
                co_await persistUploadedVideos();
            }
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << "[MediaHub] sync failed:" << sanitizeDiagnosticText(QString::fromUtf8(error.what()));
    }
    // Reached after a failed or rejected fetch too, so summaries and course ids are still
    // refreshed from the list at hand.
    if (!*alive)
        co_return;
    m_hub.publishBookSummaries();
    m_hub.launch(refreshCourseContentMediaIds());
}

QCoro::Task<> MediaHubUploads::refreshCourseContentMediaIds()
{
    // The flag is set before the first wait, so a second call during a run returns at once. With
    // no courses or no uploads there is nothing to match.
    if (m_isRefreshingCourseContentIds || m_hub.m_courses.isEmpty() || m_items.isEmpty())
        co_return;
    m_isRefreshingCourseContentIds = true;
    const std::shared_ptr<bool> alive = m_hub.m_alive;
    const auto getCourseById = m_hub.m_deps.getCourseById;
    // Copied because the hub's own list may change while the loop waits for a course.
    const QList<Course> courses = m_hub.m_courses;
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
            // Details are fetched only for a course listed without any contents, one course at a
            // time. The inner catch keeps one failed fetch from ending the loop.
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
        // Without this reset, an exception would leave the flag set and block later refreshes. The
        // flag is a member, so it is touched only while the hub lives.
        if (*alive)
            m_isRefreshingCourseContentIds = false;
        throw;
    }
    if (!*alive)
        co_return;
    qDebug().noquote() << "[MediaHub] course-content ids=" << ids.size() << "titles=" << titles.values().join(u", "_s)
                       << "courses=" << courses.size();
    QStringList uploads;
    for (const UploadedMediaItem &item : std::as_const(m_items))
        uploads.append(u'"' + item.title + u"\"#"_s + item.id);
    qDebug().noquote() << "[MediaHub] uploads=" << uploads.join(u" | "_s);
    // The new sets replace the old ones whole, so ids of courses no longer listed drop out. Equal
    // sets cause no change notice.
    if (ids != m_courseContentMediaIds || titles != m_courseContentTitles) {
        m_courseContentMediaIds = ids;
        m_courseContentTitles = titles;
        m_hub.changed();
        m_hub.publishBookSummaries();
    }
    m_isRefreshingCourseContentIds = false;
}

// An audio item titled Abc with only a YouTube address gives: "Abc" аудионы өшірсек, ол серверден
// және YouTube-тен түбегейлі өшіріледі. Any type other than audio takes the video noun.
QString MediaHubUploads::deleteMediaQuestion(const UploadedMediaItem &item)
{
    const bool audio = item.mediaType == u"audio"_s;
    QStringList platforms;
    if (!uploadTrimmed(item.youtubeUrl).isEmpty())
        platforms.append(u"YouTube"_s);
    if (!uploadTrimmed(item.tencentUrl).isEmpty())
        platforms.append(u"Tencent"_s);
    const QString tail = platforms.isEmpty()
        ? MediaHubTexts::deletedFromServer
        : MediaHubTexts::fromServerAnd + platforms.join(u" / "_s) + MediaHubTexts::deletedFromPlatforms;
    return u'"' + item.title + u"\" "_s + (audio ? MediaHubTexts::audioNoun : MediaHubTexts::videoNoun)
        + MediaHubTexts::ifWeDelete + tail;
}

QCoro::Task<> MediaHubUploads::confirmDeleteUploadedMedia(UploadedMediaItem item)
{
    if (!m_hub.canUploadVideo() || !m_hub.mounted())
        co_return;
    const std::shared_ptr<bool> alive = m_hub.m_alive;
    // The question is made before the wait: g++ 12 may destroy a temporary of an awaited expression twice.
    MediaHubConfirmation question {MediaHubTexts::deleteMediaTitle, deleteMediaQuestion(item), MediaHubTexts::cancel,
        MediaHubTexts::deleteForGood};
    QCoro::Task<bool> asking = m_hub.m_dialogs.confirm(std::move(question));
    const bool confirmed = co_await std::move(asking);
    // deleteUploadedMedia tests the permission again, since it may have changed while the dialog
    // was open.
    if (confirmed && *alive)
        co_await deleteUploadedMedia(std::move(item));
}

QCoro::Task<bool> MediaHubUploads::deleteUploadedMedia(UploadedMediaItem item)
{
    if (!m_hub.canUploadVideo() || !m_hub.mounted())
        co_return false;
    const std::shared_ptr<bool> alive = m_hub.m_alive;
    MediaHubDialogs &dialogs = m_hub.m_dialogs;
    // Both functions are copied because clearEntry is called after waits that the hub may not
    // survive.
    const auto deleteUpload = m_hub.m_deps.deleteMediaUpload;
    const auto clearEntry = m_hub.m_deps.clearProgressEntry;
    const bool audio = item.mediaType == u"audio"_s;
    try {
        const std::optional<QString> token = co_await m_hub.m_deps.authToken();
        // The server goes first: if this throws, the local list, the store and the progress
        // entries are still untouched.
        QCoro::Task<> deleting = deleteUpload(item.id, token);
        co_await std::move(deleting);
        if (!*alive)
            co_return false;
        m_items.removeIf([&item](const UploadedMediaItem &held) { return held.id == item.id; });
        m_hub.changed();
        co_await persistUploadedVideos();
        // Progress is cleared under both kinds, whatever the item's mediaType says.
        QCoro::Task<> clearingAudio = clearEntry(u"uploaded-audio"_s, item.id);
        co_await std::move(clearingAudio);
        QCoro::Task<> clearingVideo = clearEntry(u"uploaded-video"_s, item.id);
        co_await std::move(clearingVideo);
        if (*alive)
            dialogs.showMessage(audio ? MediaHubTexts::audioDeleted : MediaHubTexts::videoDeleted);
        // Also reached when the hub went away after the removal; then only the message is left
        // out.
        co_return true;
    } catch (const AuthRequiredException &) {
        if (*alive)
            dialogs.showMessage(MediaHubTexts::signInToDelete, MediaHubController::kMessageDuration);
    } catch (const UserError &error) {
        if (*alive)
            dialogs.showMessage(MediaHubTexts::mediaNotDeleted + u"Exception: "_s + error.message());
    } catch (const std::exception &error) {
        // Other exceptions pass through sanitizeUserVisibleError before they are shown, while a
        // UserError's message is shown as it stands.
        if (*alive)
            dialogs.showMessage(
                MediaHubTexts::mediaNotDeleted + sanitizeUserVisibleError(QString::fromUtf8(error.what())));
    }
    co_return false;
}

QCoro::Task<> MediaHubUploads::addUploadedMedia(UploadedMediaItem item)
{
    // The new item goes in front, so it wins over a held copy with the same id and is not cut by
    // the limit.
    m_items = dedupeUploadedVideos(QList<UploadedMediaItem> {std::move(item)} + m_items);
    m_hub.changed();
    co_await persistUploadedVideos();
    m_hub.launch(syncUploadedVideoStatuses());
}

// Returns false, with nothing changed, when the result yields no item or the hub is not mounted.
// Unlike addUploadedMedia it does not wait for the store and starts no sync, so true says nothing
// about whether the write succeeded.
bool MediaHubUploads::registerUploadedVideo(const MediaInsertResult &result)
{
    std::optional<UploadedMediaItem> item
        = MediaUploadRegistration::uploadedItem(result, m_hub.m_deps.clock, m_hub.m_deps.api);
    if (!item || !m_hub.mounted())
        return false;
    m_items = dedupeUploadedVideos(QList<UploadedMediaItem> {std::move(*item)} + m_items);
    m_hub.changed();
    m_hub.launch(persistUploadedVideos());
    return true;
}
