/*
 * Checks how book summaries are read from a key-value store, refreshed from a server and written
 * back. The fixture seeds the store with one course and one upload, and makeService() wires the
 * service to that store, a fake clock and two fetchers that read the fixture's fields. A test sets
 * those fields and calls load(), which returns the ids of each list the service handed to its
 * callback: the cached list first, then the list after the fetch.
 */
#include "app/services/media/catalogue_book_summary_service.h"
#include "app/services/media/media_catalogue_cache.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_kv_store.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace catalogue_book_summary_service_test {
namespace {

Course summaryCourse(const QString &id)
{
    Course course;
    course.courseId = id;
    course.title = u"Кітапбаян "_s + id;
    course.isPublished = true;
    return course;
}

UploadedMediaItem summaryUpload(int n)
{
    UploadedMediaItem item;
    item.id = u"u"_s + QString::number(n);
    item.title = u"Кітапбаян "_s + QString::number(n);
    item.youtubeUrl = u"https://youtube.com/watch?v="_s + item.id;
    item.uploadedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 + n * 1000, Qt::UTC);
    return item;
}

QStringList idsOf(const QList<MediaBookSummary> &summaries)
{
    QStringList ids;
    for (const MediaBookSummary &summary : summaries)
        ids += summary.id();
    return ids;
}

class CatalogueBookSummaryServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The "note" key plays no part in a summary; a later test uses it to see that a save keeps
        // the parts of the snapshot it does not replace.
        ordered_json snapshot
            = {{"note", "kept"}, {"courses", ordered_json::array({summaryCourse(u"old"_s).toJson()})}};
        runTask(clock, store->setString(MediaCatalogueCache::kSnapshotKey, QString::fromStdString(snapshot.dump())));
        runTask(clock,
            store->setString(MediaCatalogueCache::kUploadsKey, MediaCatalogueCache::encodeUploads({summaryUpload(1)})));
        // Seeding goes through the same store, so the counter goes back to zero and then counts
        // what the service writes.
        store->writes = 0;
    }

    CatalogueBookSummaryService makeService()
    {
        // The lambdas capture this and read the fields when called, so a test may replace the
        // store or the server lists beforehand, and the service must not outlive the fixture.
        return CatalogueBookSummaryService(CatalogueBookSummaryService::Dependencies {
            .openStore = [this]() -> QCoro::Task<std::shared_ptr<KvStore>> {
                std::shared_ptr<KvStore> opened = store;
                co_return opened;
            },
            .clock = clock,
            .fetchCourses = [this]() -> QCoro::Task<QList<Course>> {
                // Unset courses make this fetcher throw, while unset uploads come back as an empty
                // optional: the two report failure in different ways.
                if (!serverCourses)
                    throw std::runtime_error("down");
                QList<Course> courses = *serverCourses;
                co_return courses;
            },
            .fetchUploads = [this]() -> QCoro::Task<std::optional<QList<UploadedMediaItem>>> {
                std::optional<QList<UploadedMediaItem>> uploads = serverUploads;
                co_return uploads;
            },
        });
    }

    QList<QStringList> load()
    {
        QList<QStringList> lists;
        CatalogueBookSummaryService service = makeService();
        runTask(clock, service.load([&lists](QList<MediaBookSummary> summaries) {
            lists.append(idsOf(summaries));
            return true;
        }));
        return lists;
    }

    FakeClock clock;
    std::shared_ptr<ScriptedKvStore> store = std::make_shared<ScriptedKvStore>();
    std::optional<QList<Course>> serverCourses;
    std::optional<QList<UploadedMediaItem>> serverUploads;
};

TEST_F(CatalogueBookSummaryServiceTest, WithTheServerDownTheCachedListComesTwiceAndNothingIsWritten)
{
    const QStringList cached {u"course_old"_s, u"upload_u1"_s};
    EXPECT_EQ(load(), (QList<QStringList> {cached, cached}));
    EXPECT_EQ(store->writes, 0);
    CatalogueBookSummaryService service = makeService();
    EXPECT_EQ(idsOf(runTask(clock, service.readCached())), cached);
}

TEST_F(CatalogueBookSummaryServiceTest, AFreshLoadStoresPublishedCoursesAndTwentyUploads)
{
    Course draft = summaryCourse(u"draft"_s);
    draft.isPublished = false;
    serverCourses = QList<Course> {summaryCourse(u"new"_s), draft};
    serverUploads = QList<UploadedMediaItem>();
    for (int n = 1; n <= 25; ++n)
        serverUploads->append(summaryUpload(n));

    const QList<QStringList> lists = load();
    ASSERT_EQ(lists.size(), 2);
    // One published course and twenty of the 25 uploads make 21; the draft is dropped. The last id
    // is u20 although u21 to u25 have later dates, so the cut follows the server's order, not the
    // date.
    EXPECT_EQ(lists[1].size(), 21);
    EXPECT_EQ(lists[1].first(), u"course_new"_s);
    EXPECT_EQ(lists[1].last(), u"upload_u20"_s);

    const ordered_json snapshot = *json::parse(store->getString(MediaCatalogueCache::kSnapshotKey)->toStdString());
    EXPECT_EQ(snapshot["note"], "kept");
    EXPECT_EQ(snapshot["courses"].size(), 1u);
    EXPECT_TRUE(snapshot.contains("updatedAtUtc"));
    EXPECT_EQ(json::parse(store->getString(MediaCatalogueCache::kUploadsKey)->toStdString())->size(), 20u);
}

// A store that fails its writes (a full disk, a locked file) never ends the load: the fresh list is shown all the
// same.
TEST_F(CatalogueBookSummaryServiceTest, AStoreThatFailsItsWritesStillGetsTheFreshList)
{
    struct FailingStore : ScriptedKvStore {
        QCoro::Task<bool> setString(QString, QString) override
        {
            throw std::runtime_error("disk full");
            // The unreachable co_return makes this function a coroutine, so the exception is kept
            // in the task and comes out when it is awaited, not at the call.
            co_return false;
        }
    };
    // This replaces the store that SetUp() filled, so nothing is cached and the first list is
    // empty.
    store = std::make_shared<FailingStore>();
    serverCourses = QList<Course> {summaryCourse(u"new"_s)};
    serverUploads = QList<UploadedMediaItem> {summaryUpload(2)};
    EXPECT_EQ(load(), (QList<QStringList> {{}, {u"course_new"_s, u"upload_u2"_s}}));
}

TEST_F(CatalogueBookSummaryServiceTest, UnreadableStorageGivesAnEmptyList)
{
    // An array where an object is expected, courses as an object instead of an array, and text
    // that is not JSON. The uploads stored below are valid JSON, but an object instead of a list.
    for (const QString &snapshot : {u"[]"_s, u"{\"courses\":{}}"_s, u"not json"_s}) {
        runTask(clock, store->setString(MediaCatalogueCache::kSnapshotKey, snapshot));
        runTask(clock, store->setString(MediaCatalogueCache::kUploadsKey, u"{\"a\":1}"_s));
        CatalogueBookSummaryService service = makeService();
        EXPECT_TRUE(runTask(clock, service.readCached()).isEmpty()) << snapshot.toStdString();
    }
}

} // namespace
} // namespace catalogue_book_summary_service_test
