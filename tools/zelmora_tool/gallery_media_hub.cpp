/*
 * Builds the media hub screen for one chosen state, with its controller's dependencies answered by
 * small local coroutines. The state decides who is signed in, whether uploads exist and how the
 * course request ends: with a course, with none, with an exception or not at all. Uploads reach
 * the screen through the memory store, written before the screen starts, while the fetched list
 * stays empty. The chip picture is made in two steps: the hub is built first, and
 * chooseChipHalfway then works on it.
 */
#include "gallery_media_hub.h"

#include "app/platform/http/http_response.h"
#include "app/platform/system/system_clock.h"
#include "app/screens/media/media_hub_screen.h"
#include "app/services/media/media_catalogue_cache.h"
#include "app/storage/memory_store.h"
#include "app/utils/async/completion_gate.h"
#include "gallery_motion.h"
#include "offline_media.h"

#include <QApplication>
#include <QBuffer>
#include <QPushButton>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Static, because a course request suspended on the gate still refers to it after hub() has
// returned. Nothing here opens it.
CompletionGate &hubNeverOpens()
{
    static CompletionGate gate; // the loading hub waits on it for ever
    return gate;
}

QByteArray hubStill(QColor sky, QColor hill)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    offlineMedia::landscape({640, 360}, sky, hill).save(&buffer, "PNG");
    return bytes;
}

// The age is counted back from the present moment, so an upload looks equally old whenever the
// gallery is drawn: 90 minutes give -5400 seconds. The type decides which address is set, a
// preview file for audio and a video page for the rest, both made from the id.
UploadedMediaItem hubUpload(const QString &id, const QString &type, const QString &title, const QString &category,
    int minutesAgo, QByteArray cover)
{
    UploadedMediaItem item;
    item.id = id;
    item.mediaType = type;
    item.title = title;
    item.topic = u"Кітапбаян"_s;
    item.mediaCategoryName = category;
    item.introduction = u"Қысқа әрі нұсқа баян: негізгі ой, кейіпкерлер және шығарманың тағылымы."_s;
    item.uploadedAt = QDateTime::currentDateTimeUtc().addSecs(-60LL * minutesAgo);
    item.thumbnailBytes = std::move(cover);
    if (type == u"audio"_s)
        item.previewUrl = u"https://zelmora.kz/uploads/media/"_s + id + u".mp3"_s;
    else
        item.youtubeUrl = u"https://www.youtube.com/watch?v="_s + id;
    return item;
}

// Covers the cases a card can meet: a plain video, a video whose publishing failed on one platform
// and still runs on another, an audio item 26 hours old, and one 50 hours old without cover bytes.
// The category names match those fetchCategories answers with.
QList<UploadedMediaItem> hubUploads()
{
    UploadedMediaItem publishing = hubUpload(u"v2"_s, u"video"_s, u"Кітапбаян: Қан мен тер"_s, u"Роман"_s, 90,
        hubStill(QColor(0xE8, 0x9F, 0x5C), QColor(0x6B, 0x7B, 0x3A)));
    publishing.platformResults = {{MediaVideoPlatform::Youtube, MediaVideoPublishStatus::Failed, {}},
        {MediaVideoPlatform::Tencent, MediaVideoPublishStatus::InProgress, {}}};
    return {hubUpload(u"v1"_s, u"video"_s, u"Кітапбаян: Абай жолы"_s, u"Роман"_s, 30,
                hubStill(QColor(0x8E, 0xC5, 0xE8), QColor(0x3D, 0x6B, 0x2E))),
        publishing,
        hubUpload(u"a1"_s, u"audio"_s, u"Кітапбаян: Көшпенділер"_s, u"Тарих"_s, 60 * 26,
            hubStill(QColor(0xF3, 0xD9, 0xB1), QColor(0x8A, 0x5A, 0x3B))),
        hubUpload(u"a2"_s, u"audio"_s, u"Кітапбаян: Ертегілер"_s, u"Тарих"_s, 60 * 50, {})};
}

// Shares its category name with the two video uploads and with the video category. The date is
// relative to now, so the course stays three days old.
Course hubCourse()
{
    Course course;
    course.courseId = u"c1"_s;
    course.title = u"Кітапбаян: Қазақ әдебиеті"_s;
    course.shortDescription = u"Классикалық шығармалар бойынша бейне сабақтар."_s;
    course.instructorName = u"Әлия Серікқызы"_s;
    course.studentCount = 15400;
    course.lessonCount = 6;
    course.isPublished = true;
    course.categoryName = u"Роман"_s;
    course.createdAt = QDateTime::currentDateTimeUtc().addDays(-3);
    return course;
}

} // namespace

namespace galleryMediaHub {

QWidget *hub(Hub state, QWidget *page)
{
    // Static, since the controller and the screen go on using the clock after this function has
    // returned.
    static SystemClock clock;
    auto store = std::make_shared<MemoryStore>();
    // The loading, error and empty hubs get no uploads, so no stored item appears where the state
    // itself is to be seen.
    const QList<UploadedMediaItem> uploads
        = state == Hub::Administrator || state == Hub::Guest || state == Hub::ChipChosen ? hubUploads()
                                                                                         : QList<UploadedMediaItem>();
    std::optional<UserModel> user;
    // The other states leave the user unset. Both user sources and the screen itself are given
    // this same value, so the stored and the fetched user agree.
    if (state == Hub::Administrator) {
        user = UserModel {};
        user->id = u"admin-1"_s;
        user->roles = QStringList {u"admin"_s};
    }
    MediaHubController::Dependencies deps {
        .clock = clock,
        .openStore = [store]() -> QCoro::Task<std::shared_ptr<KvStore>> { co_return store; },
        .loadLocalUser = [user]() -> QCoro::Task<std::optional<UserModel>> { co_return user; },
        .currentUser = [user]() -> QCoro::Task<std::optional<UserModel>> { co_return user; },
        .authToken = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
        .detectCountryCode = []() -> QCoro::Task<std::optional<QString>> { co_return u"KZ"_s; },
        .getCourses = [state](int) -> QCoro::Task<QList<Course>> {
            // The coroutine suspends here and does not go on, which leaves the courses unanswered
            // for as long as the picture needs.
            if (state == Hub::Loading)
                co_await hubNeverOpens().wait();
            // The exception is kept in the task and thrown again where the controller awaits it,
            // as a failed request would be.
            if (state == Hub::Error)
                throw std::runtime_error("Сервер жауап бермеді");
            if (state == Hub::Empty)
                co_return QList<Course>();
            co_return QList<Course> {hubCourse()};
        },
        .getCourseById = [](QString) -> QCoro::Task<std::optional<Course>> { co_return std::nullopt; },
        .deleteCourse = [](QString) -> QCoro::Task<bool> { co_return false; },
        .fetchDailyFeed = []() -> QCoro::Task<std::optional<RecommendationFeedResult>> { co_return std::nullopt; },
        .fetchCategories = [](QString type) -> QCoro::Task<QList<MediaCategoryOption>> {
            // A different category for each media type; any type other than audio gets the video
            // one.
            if (type == u"audio"_s)
                co_return QList<MediaCategoryOption> {MediaCategoryOption {2, u"Тарих"_s, u"audio"_s, {}, 0}};
            co_return QList<MediaCategoryOption> {MediaCategoryOption {1, u"Роман"_s, u"video"_s, {}, 0}};
        },
        .fetchMediaList = [](std::optional<QString>) -> QCoro::Task<HttpResponse> {
            // A successful answer with an empty JSON array, so the request neither fails nor adds
            // uploads to the stored ones.
            co_return HttpResponse {.status = 200, .headers = {}, .body = "[]", .url = {}};
        },
        .deleteMediaUpload = [](QString, std::optional<QString>) -> QCoro::Task<> { co_return; },
        .clearProgressEntry = [](QString, QString) -> QCoro::Task<> { co_return; },
        .siteOrigin = u"https://zelmora.kz"_s,
        .agedCourseCleanup = false,
        .loadDailyReasons = [](QList<DailyDiscoveryCandidate> candidates, QDateTime, QString,
                                QString) -> QCoro::Task<DailyDiscoveryCopy> {
            // The reasons are keyed by candidate id, and each candidate gets the same sentence.
            DailyDiscoveryCopy copy;
            for (const DailyDiscoveryCandidate &candidate : candidates)
                copy.reasons.insert(candidate.id, u"Бүгін қысқа уақытта үлкен шығарманың өзегін тыңдап шығыңыз."_s);
            co_return copy;
        },
    };
    // This has to happen before start(), so that the uploads are already stored when the screen
    // begins to load. Without uploads the key stays absent and does not hold an empty list.
    if (!uploads.isEmpty()) {
        // The memory store answers at once.
        QCoro::Task<bool> seeded
            = store->setString(MediaCatalogueCache::kUploadsKey, MediaCatalogueCache::encodeUploads(uploads));
        (void)seeded;
    }
    auto *screen = new MediaHubScreen(
        std::move(deps), user, [](QList<MediaBookSummary>) {}, clock, page);
    // Openers that do nothing: a click on a card leads nowhere, as the gallery has no pages to
    // open.
    screen->setOpeners(
        {.openCourse = [](Course) {}, .openVideoCourse = [](Course) {}, .openUpload = [](UploadedMediaItem) {}});
    screen->start();
    // The second round gives a turn to work that was queued while the first one was handled.
    QApplication::processEvents();
    QApplication::processEvents();
    return screen;
}

// The click has to come before the hold, because holdEasingsHalfway skips animations that are not
// running. An easing of 200 ms, for example, would be stopped at 100 ms. With fewer than two chips
// nothing is clicked, and the hold applies to whatever else is moving.
void chooseChipHalfway(QWidget *hub)
{
    const QList<QPushButton *> chips
        = hub->findChildren<QPushButton *>(QRegularExpression(u"^media-hub-chip-"_s), Qt::FindChildrenRecursively);
    if (chips.size() > 1)
        chips[1]->click();
    holdEasingsHalfway(hub);
}

} // namespace galleryMediaHub
