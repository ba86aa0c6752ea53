/*
 * Builds the list of book summaries from two sources, the courses and the uploaded media, first
 * from the local store and then from the server. load() passes the stored list to its callback,
 * fetches both sources side by side, stores what arrived and passes on a second list. Each source
 * stands alone: when one fetch fails, its stored copy is used with the other's fresh data. Store,
 * clock and fetches come in through Dependencies, which dependenciesOver() fills with the real
 * ones.
 */
#include "app/services/media/catalogue_book_summary_service.h"

#include "app/config/api_settings.h"
#include "app/platform/http/http_client.h"
#include "app/services/account/user_service.h"
#include "app/services/courses/course_service.h"
#include "app/services/media/media_catalogue_cache.h"
#include "app/storage/kv_store.h"
#include "app/storage/kv_store_factory.h"
#include "app/storage/token_store.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/time_limit.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace {

// The parameters are taken by value, so the coroutine frame keeps the client alive while the
// request runs. The clock is only borrowed and must outlive it.
QCoro::Task<std::optional<QList<UploadedMediaItem>>> fetchSummaryUploads(
    std::shared_ptr<HttpClient> client, Clock *clock, std::optional<QString> token)
{
    HttpRequest request(
        "GET", QUrl(ApiSettings::current().siteOriginUrl() + CatalogueBookSummaryService::kMediaListPath));
    request.headers.set("Accept", "application/json");
    // Without a usable token the request is still sent, just without the Authorization field.
    if (token && !token->trimmed().isEmpty())
        request.headers.set("Authorization", "Bearer " + token->trimmed().toUtf8());
    const HttpResponse reply = co_await withinTimeLimit(*clock,
        std::chrono::duration_cast<std::chrono::milliseconds>(CatalogueBookSummaryService::kUploadsTimeLimit),
        client->send(std::move(request)));
    // Checked before parsing, so an oversized body is never turned into a JSON tree.
    if (reply.body.size() > CatalogueBookSummaryService::kMaxMediaListBytes)
        co_return std::nullopt;
    const std::optional<ordered_json> root = json::parseBody(QByteArrayView(reply.body));
    if (reply.status != 200 || !root || !root->is_array())
        co_return std::nullopt;
    QList<UploadedMediaItem> items;
    // One time is used for the whole reply, so its items are all read against the same moment.
    const QDateTime now = clock->nowLocal();
    qsizetype read = 0;
    for (const ordered_json &element : *root) {
        // Counts the elements read, not those kept, so entries that are no objects use up the
        // allowance too.
        if (++read > CatalogueBookSummaryService::kMediaListTake)
            break; // no more than were asked for
        if (element.is_object())
            items.append(UploadedMediaItem::fromServerJson(element, now));
    }
    co_return items;
}

} // namespace

// The closures share ownership of the client and the course service, but hold clock and users by
// reference or pointer; both must outlive the returned Dependencies and the fetches started from
// it.
CatalogueBookSummaryService::Dependencies CatalogueBookSummaryService::dependenciesOver(
    std::shared_ptr<HttpClient> client, Clock &clock, UserService &users)
{
    auto courses = std::make_shared<CourseService>();
    UserService *session = &users;
    return Dependencies {
        .openStore = [] { return createStore(); },
        .clock = clock,
        .fetchCourses = [courses] { return courses->getCourses(kCoursePageSize, 0); },
        .fetchUploads = [client, clockPtr = &clock, session]() -> QCoro::Task<std::optional<QList<UploadedMediaItem>>> {
            // Captures live in the lambda object, not in the coroutine frame. They are copied to
            // locals before the first co_await, so the rest of the fetch does not need the lambda
            // to exist; session is used only before that point.
            std::shared_ptr<HttpClient> kept = client;
            Clock *keptClock = clockPtr;
            std::optional<QString> token = co_await session->getAuthToken();
            // A missing or blank session token falls back to the one in the token store.
            if (!token || token->trimmed().isEmpty()) {
                token = co_await TokenStore::accessTokenOf(nullptr);
            }
            std::optional<QList<UploadedMediaItem>> items = co_await fetchSummaryUploads(kept, keptClock, token);
            co_return items;
        },
        .dispose = [courses] { courses->dispose(); },
    };
}

CatalogueBookSummaryService::CatalogueBookSummaryService(Dependencies dependencies)
    : m_deps(std::move(dependencies))
{
}

CatalogueBookSummaryService::CatalogueBookSummaryService()
    : CatalogueBookSummaryService(processDependencies())
{
}

void CatalogueBookSummaryService::dispose()
{
    // The hook is optional, and calling an empty std::function would throw.
    if (m_deps.dispose)
        m_deps.dispose();
}

// Builds the summaries from the store alone, the same way load() makes its first list, and asks no
// server.
QCoro::Task<QList<MediaBookSummary>> CatalogueBookSummaryService::readCached()
{
    const std::shared_ptr<KvStore> store = co_await m_deps.openStore();
    QList<MediaBookSummary> summaries = MediaBookSummary::fromCatalog(MediaCatalogueCache::readSnapshotCourses(*store),
        MediaCatalogueCache::readUploads(*store, m_deps.clock.nowLocal()));
    co_return summaries;
}

// Turns an exception into nullopt, so a failing course fetch does not end load() before the
// uploads are handled. An empty list is a different answer: it is a success and replaces the
// stored courses.
QCoro::Task<std::optional<QList<Course>>> CatalogueBookSummaryService::tryFetchCourses()
{
    try {
        QList<Course> courses = co_await m_deps.fetchCourses();
        co_return courses;
    } catch (const std::exception &error) {
        qDebug() << "[BookSummaries] courses failed:" << error.what();
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QList<UploadedMediaItem>>> CatalogueBookSummaryService::tryFetchUploads()
{
    try {
        std::optional<QList<UploadedMediaItem>> items = co_await m_deps.fetchUploads();
        co_return items;
    } catch (const std::exception &error) {
        qDebug() << "[BookSummaries] uploads failed:" << error.what();
        co_return std::nullopt;
    }
}

QCoro::Task<> CatalogueBookSummaryService::load(OnList onList)
{
    Clock &clock = m_deps.clock;
    const std::shared_ptr<KvStore> store = co_await m_deps.openStore();
    const QList<Course> cachedCourses = MediaCatalogueCache::readSnapshotCourses(*store);
    const QList<UploadedMediaItem> cachedUploads = MediaCatalogueCache::readUploads(*store, clock.nowLocal());
    // The callback's answer decides whether to go on: on false nothing is fetched or written.
    if (!onList(MediaBookSummary::fromCatalog(cachedCourses, cachedUploads)))
        co_return;

    // Both start before either is awaited.
    QCoro::Task<std::optional<QList<Course>>> coursesTask = tryFetchCourses();
    // Started before the courses are awaited, so the wait is about that of the slower fetch, not
    // the sum of both.
    QCoro::Task<std::optional<QList<UploadedMediaItem>>> uploadsTask = tryFetchUploads();
    std::optional<QList<Course>> fresh = co_await std::move(coursesTask);
    std::optional<QList<UploadedMediaItem>> freshUploads = co_await std::move(uploadsTask);

    QList<Course> courses = cachedCourses;
    if (fresh) {
        courses.clear();
        ordered_json list = ordered_json::array();
        for (const Course &course : *fresh) {
            // Unpublished courses are left out of both the shown list and the stored one.
            if (!course.isPublished)
                continue;
            courses.append(course);
            list.push_back(course.toJson());
        }
        // Starts from the stored object and replaces only two members, so whatever else the
        // snapshot holds is written back unchanged.
        ordered_json snapshot = MediaCatalogueCache::readSnapshotObject(*store);
        snapshot["updatedAtUtc"] = clock.nowUtc().toString(Qt::ISODateWithMs).toStdString();
        snapshot["courses"] = std::move(list);
        // A store that cannot write keeps the old copy; the fresh list is shown all the same.
        try {
            co_await store->setString(MediaCatalogueCache::kSnapshotKey, QString::fromStdString(snapshot.dump()));
        } catch (const std::exception &error) {
            qDebug().noquote() << "[BookSummaries] catalogue not stored:" << error.what();
        }
    }
    QList<UploadedMediaItem> uploads = cachedUploads;
    if (freshUploads) {
        // The cut comes before storing and showing, so the list on screen matches what the next
        // start reads. A shorter list passes whole.
        uploads = freshUploads->mid(0, MediaCatalogueCache::kMaxUploads);
        // Has its own try block, so the uploads are stored even when the catalogue could not be,
        // and a failed write here still leads to the final callback.
        try {
            co_await store->setString(MediaCatalogueCache::kUploadsKey, MediaCatalogueCache::encodeUploads(uploads));
        } catch (const std::exception &error) {
            qDebug().noquote() << "[BookSummaries] uploads not stored:" << error.what();
        }
    }
    // Runs even when both fetches failed, then with the stored lists again. The answer is ignored,
    // as nothing follows.
    onList(MediaBookSummary::fromCatalog(courses, uploads));
}
