// libFuzzer target for the media hub's records and the book summaries built from them: uploads in their server and
// cached forms, the upload answer, categories and progress entries, the merge of server state, and the stored
// catalogue and uploads lists that the home page's book summaries read. Only the cached upload (nlohmann's type
// error for a list member that is no list) and the progress entry (std::invalid_argument) may fail. Promises: an
// upload and a progress entry written in their cached form read back as the same record; the stored lists never
// fail and give only records that read back; a summary holds a course or an upload whose marker it found.
#include "app/config/api_config.h"
#include "app/models/courses/course.h"
#include "app/models/media/media_book_summary.h"
#include "app/models/media/media_category_option.h"
#include "app/models/media/media_progress_entry.h"
#include "app/models/media/uploaded_media_item.h"
#include "app/services/media/media_catalogue_cache.h"
#include "app/services/media/media_upload_reply.h"
#include "app/services/media/uploaded_media_merge.h"
#include "app/storage/memory_store.h"
#include "app/utils/json/json.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"

#include <QSet>
#include <stdexcept>

namespace {

// 2025-01-01T00:00:00Z. A fixed time lets an input that was kept as a finding give the same result
// on every run.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1735689600000, Qt::UTC);
const QString kOrigin = QStringLiteral("https://api.zelmora.kz");

QString dump(const ordered_json &value)
{
    return QString::fromStdString(json::compact(value));
}

// Writes the item in its cached form, reads that back and compares the two. The cached reader may
// refuse fuzzer input, but not JSON that toJson has just written, so here any standard exception
// is a finding.
void checkUploadReadsBack(const UploadedMediaItem &item, const char *what)
{
    const ordered_json written = item.toJson();
    UploadedMediaItem reread;
    try {
        // The second reading is given a time three days later: a field filled from that time
        // instead of from the written JSON would differ from the first record and show up below.
        reread = UploadedMediaItem::fromJson(written, kNow.addDays(3));
    } catch (const std::exception &error) {
        fuzz::fail(what, QString::fromUtf8(error.what()) + u'\n' + dump(written));
    }
    if (reread != item)
        fuzz::fail(what, dump(written) + QStringLiteral("\n----\n") + dump(reread.toJson()));
    // The upload time is compared apart, to the millisecond, so this promise does not rest on what
    // the record's own comparison covers.
    if (reread.uploadedAt.toMSecsSinceEpoch() != item.uploadedAt.toMSecsSinceEpoch())
        fuzz::fail(what, dump(written));
}

// Most answers here are thrown away: the calls are made so that a crash or an escaped exception in
// them stops the run. Only the copy is checked for its result.
void useUpload(const UploadedMediaItem &item)
{
    item.hasAnyPlayableSource();
    item.belongsToCourse();
    item.hasAnyServerStatus();
    for (const char *country : {"CN", "KZ"})
        item.shouldAppearForCountry(QString::fromLatin1(country));
    item.isPlayableForCountry(std::nullopt);
    // Only a title and an empty result list are changed, so the identifier and the upload time
    // have to come through copyWith as they were.
    UploadedMediaItemChanges changes;
    changes.title = QStringLiteral("Жаңа");
    changes.platformResults = QList<MediaVideoPlatformResult> {};
    const UploadedMediaItem changed = item.copyWith(changes);
    fuzz::check(changed.id == item.id && changed.uploadedAt == item.uploadedAt, "a copy keeps the identity");
    UploadedMediaMerge::normalizeTitle(item.title);
}

// Reads the same object as a server upload and as a cached one, then feeds the server form to the
// merge and the reply reader.
void checkUploads(const ordered_json &object, const ApiConfig &api)
{
    // No try stands around the server reader: an exception would leave the fuzzer's entry point
    // and count as a finding, which is how the promise that it never fails is tested.
    const UploadedMediaItem server = UploadedMediaItem::fromServerJson(object, kNow);
    useUpload(server);
    checkUploadReadsBack(server, "an upload read from the server reads back from its cached form");
    try {
        const UploadedMediaItem cached = UploadedMediaItem::fromJson(object, kNow);
        useUpload(cached);
        checkUploadReadsBack(cached, "a cached upload reads back as the same upload");
    } catch (const nlohmann::json::type_error &) {
    }
    UploadedMediaItem::readCourseId(object);

    // The item is merged with the very object it was read from; the call on an empty item further
    // down covers a merge with no earlier state.
    const UploadedMediaItem merged = UploadedMediaMerge::mergeServerState(server, object, kOrigin);
    fuzz::check(merged.id == server.id, "a merge keeps the identity");
    UploadedMediaMerge::itemsEqual(merged, server);
    UploadedMediaMerge::mergeServerState(UploadedMediaItem {}, object, kOrigin);
    UploadedMediaMerge::resolvePlatformResults(
        merged.platformResults, merged.errorMessage, merged.serverStatus, merged.tencentUrl, merged.youtubeUrl);
    QSet<QString> ids;
    UploadedMediaMerge::addMediaIdCandidates(ids, {merged.youtubeUrl, merged.tencentUrl, merged.topic, server.id});

    const MediaVideoUploadResult result = mediaUploadReply::read(object, QStringLiteral("video"), std::nullopt, api);
    mediaUploadReply::read(object, QStringLiteral("audio"), QStringLiteral("https://youtu.be/x"), api);
    mediaUploadReply::normalizeMediaUrl(result.url, api);
    mediaUploadReply::sanitizePlatformUrl(result.youtubeUrl, api);
}

// An object that is no progress entry is refused with std::invalid_argument, which ends only that
// part; the marker search after it still runs.
void checkOtherRecords(const ordered_json &object)
{
    MediaCategoryOption::fromJson(object);
    try {
        const MediaProgressEntry entry = MediaProgressEntry::fromJson(object);
        entry.storageKey();
        const MediaProgressEntry reread = MediaProgressEntry::fromJson(entry.toJson());
        if (reread != entry)
            fuzz::fail("a progress entry reads back as the same entry", dump(entry.toJson()));
    } catch (const std::invalid_argument &) {
    }
    // A missing key gives nullopt, so the search is also tried with no text at all. A text that is
    // found is passed in all three places.
    for (const char *key : {"title", "categoryName", "topic"}) {
        const ordered_json *value = json::find(object, key);
        const std::optional<QString> text = value ? json::toString(*value) : std::nullopt;
        MediaBookSummary::matches(text, text, text);
    }
}

// The two stored lists as the home page reads them: the input stands for each.
void checkStoredLists(const QByteArray &bytes, FakeClock &clock)
{
    // A new store for each input keeps one input's lists from reaching the next.
    MemoryStore store;
    const QString text = QString::fromUtf8(bytes);
    runTask(clock, store.setString(MediaCatalogueCache::kSnapshotKey, text));
    runTask(clock, store.setString(MediaCatalogueCache::kUploadsKey, text));
    const QList<Course> courses = MediaCatalogueCache::readSnapshotCourses(store);
    MediaCatalogueCache::readSnapshotObject(store);
    const QList<UploadedMediaItem> uploads = MediaCatalogueCache::readUploads(store, kNow);
    const QList<UploadedMediaItem> again
        = MediaCatalogueCache::readUploads(MemoryStore {}, kNow); // an absent key reads as none
    fuzz::check(again.isEmpty(), "an absent list reads empty");
    // The list is encoded, stored and read a day later, then compared with the first kMaxUploads
    // entries of the original. With a limit of 3 and five uploads, the first three would have to
    // come back, in the same order. The later day shows a time taken from the reading instead of
    // the stored text.
    const QString encoded = MediaCatalogueCache::encodeUploads(uploads);
    MemoryStore rewritten;
    runTask(clock, rewritten.setString(MediaCatalogueCache::kUploadsKey, encoded));
    const QList<UploadedMediaItem> reread = MediaCatalogueCache::readUploads(rewritten, kNow.addDays(1));
    if (reread != uploads.mid(0, MediaCatalogueCache::kMaxUploads))
        fuzz::fail("stored uploads read back", encoded);

    const QList<MediaBookSummary> summaries = MediaBookSummary::fromCatalog(courses, uploads);
    // Courses and uploads share this one set, so a course and an upload with the same summary id
    // also break the promise.
    QSet<QString> seen;
    for (const MediaBookSummary &summary : summaries) {
        fuzz::check(!seen.contains(summary.id()), "one summary per id", summary.id());
        seen.insert(summary.id());
        summary.isAudio();
        // A null course means that the summary holds an upload.
        if (const Course *course = summary.course()) {
            fuzz::check(
                MediaBookSummary::matches(course->title, course->categoryName), "a course summary has a marker");
            MediaBookSummary::contents(*course);
        } else {
            // The pointer is tested before the identifier is read, and check does not return on
            // failure, so the lines after it may use the upload freely.
            const UploadedMediaItem *upload = summary.upload();
            fuzz::check(upload && !upload->id.isEmpty(), "an upload summary has an id");
            fuzz::check(MediaBookSummary::matches(upload->title, upload->mediaCategoryName, upload->topic),
                "an upload summary has a marker");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initialize();
    // A refused course is logged with its whole JSON: refusals are expected here, and logging them costs the most.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

// One input is used three ways: decoded as an upload answer, stored as the text of both lists, and
// parsed as plain JSON whose objects are checked in turn. The first two come before the parse, so
// bytes that are not JSON still test them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static FakeClock clock;
    static const ApiConfig api {ApiSettings {}};
    // Wraps libFuzzer's buffer without a copy, so nothing that outlives this call may keep these
    // bytes.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    // Whatever the bytes are, decode has to answer with an object, as checkUploads reads it as
    // one.
    const ordered_json decoded = mediaUploadReply::decode(bytes);
    if (!decoded.is_object())
        fuzz::fail("a decoded upload answer is an object", dump(decoded));
    checkUploads(decoded, api);
    checkStoredLists(bytes, clock);

    // The length is passed along because the input has no closing zero and may hold zero bytes
    // inside.
    const std::optional<ordered_json> root = json::parse(std::string_view(bytes.constData(), size));
    if (!root)
        return 0;
    // Items that are not objects are passed over: of [1,{"id":"a"}] only the second is checked.
    const auto each = [&](const ordered_json &list) {
        for (const ordered_json &item : list) {
            if (item.is_object()) {
                checkUploads(item, api);
                checkOtherRecords(item);
            }
        }
    };
    if (root->is_array())
        each(*root);
    else if (root->is_object()) {
        // checkUploads has already had the whole input in the form decode gave it, so the root
        // goes only to the other readers.
        checkOtherRecords(*root);
        // The type is tested as well, since fuzzer input may hold anything under this key; a value
        // that is not a list is left alone.
        if (const auto courses = root->find("courses"); courses != root->end() && courses->is_array())
            each(*courses);
    }
    return 0;
}
