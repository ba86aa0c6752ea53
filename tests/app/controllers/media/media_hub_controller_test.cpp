/*
 * Runs a MediaHubController against a scripted store, a fake clock, fake dialogs and lambdas that
 * stand in for the server. A test first fills the fixture's fields, then the first call of hub()
 * builds the controller from them; startAndSettle() starts it and waits for its background work.
 * The fakes answer from those fields and record what they were asked, so a test checks both the
 * hub's state and the requests it made. To begin again in one test, m_hub is reset: the next hub()
 * call builds a new controller, while the store and the recorded lists keep their contents.
 */
#include "app/controllers/media/media_hub_controller.h"
#include "app/services/account/auth_required_exception.h"
#include "app/services/media/catalogue_book_summary_service.h"
#include "app/services/media/media_catalogue_cache.h"
#include "app/utils/async/broadcast_stream.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_kv_store.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace media_hub_controller_test {
namespace {

// The LL makes the product 64-bit: the 151 days used further down come to 13,046,400,000 ms, more
// than a 32-bit int holds.
constexpr qint64 kDayMs = 24LL * 3600 * 1000;

// An empty title becomes a fixed word plus the id, so two courses with different ids also differ
// in title. Without createdAt the course is undated, a case the ranking treats on its own.
Course course(const QString &id, const QString &title = {}, std::optional<QDateTime> createdAt = std::nullopt)
{
    Course made;
    made.courseId = id;
    made.title = title.isEmpty() ? u"Кітапбаян "_s + id : title;
    made.isPublished = true;
    made.createdAt = createdAt;
    return made;
}

// The time is an offset in milliseconds from a fixed instant, so a larger uploadedAtMs means a
// newer item and a negative one an older item. Passing no address gives one derived from the id,
// which keeps items with different ids from counting as duplicates; an item without an address
// needs youtubeUrl.reset() afterwards.
UploadedMediaItem upload(const QString &id, qint64 uploadedAtMs = 0, std::optional<QString> youtubeUrl = {})
{
    UploadedMediaItem item;
    item.id = id;
    // This default title matters to the catalogue: uploads titled otherwise in the tests below
    // ("ән", "Жаңалық") are missing from the published list and from catalogEntries().
    item.title = u"Кітапбаян "_s + id;
    item.youtubeUrl = youtubeUrl ? youtubeUrl : std::optional<QString>(u"https://youtube.com/watch?v="_s + id);
    item.uploadedAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000 + uploadedAtMs, Qt::UTC);
    return item;
}

// The id is u1 whatever the role, so requests made for a signed-in user show u1 as their owner.
UserModel userWithRole(const QString &role)
{
    UserModel user;
    user.id = u"u1"_s;
    user.roles = QStringList {role};
    return user;
}

// Keeps the order of the list, so comparing the result checks the ranking as well as the
// membership.
QStringList idsOf(const QList<Course> &courses)
{
    QStringList ids;
    for (const Course &held : courses)
        ids += held.courseId;
    return ids;
}

QStringList idsOf(const QList<UploadedMediaItem> &items)
{
    QStringList ids;
    for (const UploadedMediaItem &item : items)
        ids += item.id;
    return ids;
}

// Answers without waiting for anybody and records what was asked. By default a confirmation is
// answered with yes and the insert dialog returns no result.
class FakeDialogs : public MediaHubDialogs {
public:
    QCoro::Task<bool> confirm(MediaHubConfirmation question) override
    {
        questions.append(question);
        const bool answer = answerYes;
        co_return answer;
    }
    void showMessage(QString text, std::optional<std::chrono::milliseconds>) override { messages.append(text); }
    QCoro::Task<std::optional<MediaInsertResult>> insertMedia(
        QString type, std::function<QCoro::Task<std::optional<QString>>()>) override
    {
        insertTypes.append(type);
        // Runs while the hub is still awaiting the dialog, which is the one moment to see state
        // that exists only while it is open. insertResult is read afterwards, so the callback
        // could still change the answer.
        if (whileOpen)
            whileOpen();
        std::optional<MediaInsertResult> answer = insertResult;
        co_return answer;
    }

    bool answerYes = true;
    QList<MediaHubConfirmation> questions;
    QStringList messages;
    QStringList insertTypes;
    std::optional<MediaInsertResult> insertResult;
    std::function<void()> whileOpen;
};

class MediaHubControllerTest : public testing::Test {
protected:
    // The lambdas read the fixture's fields when they are called, so a test can change an answer
    // after the hub is built. The cleanup flag is different: it is read here, when the
    // dependencies are put together, and needs a new hub to change.
    MediaHubController::Dependencies dependencies()
    {
        return MediaHubController::Dependencies {
            .clock = clock,
            .openStore = [this]() -> QCoro::Task<std::shared_ptr<KvStore>> {
                // What is needed after the co_await is copied into locals first. Locals live in
                // the coroutine's frame, while the captures belong to the lambda object and would
                // be gone if that object were destroyed during the wait.
                std::shared_ptr<KvStore> opened = store;
                FakeClock *waiting = &clock;
                // Each opening of the store uses up one delay, in the order of the openings; once
                // the list is empty, openings wait 0 ms. This lets a test decide which of several
                // store accesses finishes first.
                const std::chrono::milliseconds pause
                    = storeDelays.isEmpty() ? std::chrono::milliseconds(0) : storeDelays.takeFirst();
                co_await waiting->delay(pause);
                co_return opened;
            },
            .loadLocalUser = [this]() -> QCoro::Task<std::optional<UserModel>> {
                std::optional<UserModel> found = user;
                co_return found;
            },
            .currentUser = [this]() -> QCoro::Task<std::optional<UserModel>> {
                std::optional<UserModel> found = user;
                co_return found;
            },
            .authToken = []() -> QCoro::Task<std::optional<QString>> { co_return u" tok "_s; },
            .detectCountryCode = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
            .getCourses = [this](int) -> QCoro::Task<QList<Course>> {
                // A nullopt stands for a failed request. It is not removed when it throws, so once
                // it is first in the list, each later call fails too.
                if (courseAnswers.isEmpty() || !courseAnswers.first())
                    throw std::runtime_error("Exception: Курстар жүктелмеді");
                QList<Course> answer = *courseAnswers.first();
                // The last answer is kept, so {A, nullopt} gives A once and then failures, while
                // {A} gives A for every load.
                if (courseAnswers.size() > 1)
                    courseAnswers.removeFirst();
                co_return answer;
            },
            .getCourseById = [this](QString id) -> QCoro::Task<std::optional<Course>> {
                std::optional<Course> found;
                // An id that was not put into fullCourses gives no course, which is the default
                // for tests that don't care about lessons.
                if (fullCourses.contains(id))
                    found = fullCourses.value(id);
                co_return found;
            },
            .deleteCourse = [this](QString id) -> QCoro::Task<bool> {
                deletedCourses.append(id);
                co_return true;
            },
            .fetchDailyFeed = [this]() -> QCoro::Task<std::optional<RecommendationFeedResult>> {
                std::optional<RecommendationFeedResult> result = feed;
                co_return result;
            },
            .fetchCategories = [this](QString type) -> QCoro::Task<QList<MediaCategoryOption>> {
                QList<MediaCategoryOption> found;
                for (const MediaCategoryOption &option : categories) {
                    if (option.mediaType == type)
                        found.append(option);
                }
                co_return found;
            },
            .fetchMediaList = [this](std::optional<QString> token) -> QCoro::Task<HttpResponse> {
                sentTokens.append(token);
                HttpResponse reply = mediaList;
                co_return reply;
            },
            .deleteMediaUpload = [this](QString id, std::optional<QString>) -> QCoro::Task<> {
                // Throws before the id is recorded, so deletedUploads holds only deletions that
                // succeeded.
                if (deleteFailure)
                    std::rethrow_exception(deleteFailure);
                deletedUploads.append(id);
                co_return;
            },
            .clearProgressEntry = [this](QString kind, QString id) -> QCoro::Task<> {
                clearedEntries.append(kind + u'/' + id);
                co_return;
            },
            .siteOrigin = u"https://api.zelmora.kz"_s,
            .agedCourseCleanup = cleanup,
            .loadDailyReasons = [this](QList<DailyDiscoveryCandidate> candidates, QDateTime, QString owner,
                                    QString scope) -> QCoro::Task<DailyDiscoveryCopy> {
                // One string per request, such as "guest/media/16": owner, scope and number of
                // candidates. Comparing the list shows how often the hub asked as well as for
                // whom.
                reasonRequests.append(owner + u'/' + scope + u'/' + QString::number(candidates.size()));
                DailyDiscoveryCopy copy;
                // One reason is enough for the copy to count as filled; with no candidates it
                // stays empty.
                if (!candidates.isEmpty())
                    copy.reasons.insert(candidates.first().id, u"Себебі бар"_s);
                co_return copy;
            },
            .loadProgressEntries = [this](qsizetype maxItems) -> QCoro::Task<QList<MediaProgressEntry>> {
                progressAsked.append(maxItems);
                QList<MediaProgressEntry> entries = progress;
                co_return entries;
            },
            .onProgressChanged =
                [this](std::function<void()> onChange) {
                    return progressChanges.listen([onChange](const int &) { onChange(); });
                },
        };
    }

    // Builds the hub on first use, so user and cleanup must be set before the first call. A later
    // change of the user field does not reach the constructor's argument; setUser() or a reset of
    // m_hub does that.
    MediaHubController &hub()
    {
        if (!m_hub) {
            m_hub = std::make_unique<MediaHubController>(
                dependencies(), user, dialogs, [this](QList<MediaBookSummary> summaries) {
                    // Each hand-over becomes one list of ids, so first() and last() of published
                    // tell what was handed over at the beginning and at the end.
                    QStringList ids;
                    for (const MediaBookSummary &summary : summaries)
                        ids += summary.id();
                    published.append(ids);
                });
        }
        return *m_hub;
    }

    // Writes to the store directly instead of through openStore, so it uses up none of the
    // storeDelays.
    void storeSnapshot(const ordered_json &snapshot)
    {
        runTask(clock, store->setString(MediaCatalogueCache::kSnapshotKey, QString::fromStdString(snapshot.dump())));
    }

    // Encodes with the cache's own function, so the stored text has the form the hub reads back.
    void storeUploads(const QList<UploadedMediaItem> &items)
    {
        runTask(clock, store->setString(MediaCatalogueCache::kUploadsKey, MediaCatalogueCache::encodeUploads(items)));
    }

    // start() leaves work running in the background; without waiting for settle() the checks would
    // see a half-loaded hub.
    void startAndSettle()
    {
        hub().start();
        runTask(clock, hub().settle());
    }

    FakeClock clock;
    std::shared_ptr<ScriptedKvStore> store = std::make_shared<ScriptedKvStore>();
    QList<std::chrono::milliseconds> storeDelays;
    // Empty means a guest, whose requests for reasons carry the owner "guest".
    std::optional<UserModel> user;
    bool cleanup = false;
    // Each call takes the first answer (the last one repeats); none fails.
    QList<std::optional<QList<Course>>> courseAnswers {QList<Course>()};
    QHash<QString, Course> fullCourses;
    std::optional<RecommendationFeedResult> feed;
    // An empty list with status 200 leaves uploads restored from the store in place, so tests that
    // only call storeUploads() can keep this default.
    HttpResponse mediaList {.status = 200, .headers = {}, .body = "[]", .url = {}};
    std::exception_ptr deleteFailure;
    QStringList deletedCourses;
    QStringList deletedUploads;
    QStringList clearedEntries;
    QList<std::optional<QString>> sentTokens;
    FakeDialogs dialogs;
    QList<MediaCategoryOption> categories;
    QStringList reasonRequests;
    QList<QStringList> published;
    QList<MediaProgressEntry> progress;
    QList<qsizetype> progressAsked;
    BroadcastStream<int> progressChanges;
    // Declared last and therefore destroyed first: the hub holds lambdas that use the clock, the
    // store, the dialogs and the lists above, which must outlive it.
    std::unique_ptr<MediaHubController> m_hub;
};

MediaProgressEntry progressOf(const QString &contentId)
{
    MediaProgressEntry entry;
    entry.courseId = u"uploaded-audio"_s;
    entry.contentId = contentId;
    entry.contentType = u"audio"_s;
    entry.positionSeconds = 30;
    return entry;
}

// The hub reads the progress store at start and again after each change of it, until it is disposed.
TEST_F(MediaHubControllerTest, ResumeEntriesFollowTheProgressStore)
{
    progress = {progressOf(u"a1"_s)};
    startAndSettle();
    ASSERT_EQ(hub().resumeEntries().size(), 1);
    // One read at the start, with a limit of 80 entries.
    EXPECT_EQ(progressAsked, QList<qsizetype> {80});
    progress.prepend(progressOf(u"a2"_s));
    progressChanges.add(1);
    // Gives the change a turn to reach the listener before settle() is awaited, so that the read
    // it starts is among the work waited for.
    runTask(clock, clock.delay(std::chrono::milliseconds(0)));
    runTask(clock, hub().settle());
    ASSERT_EQ(hub().resumeEntries().size(), 2);
    EXPECT_EQ(hub().resumeEntries().first().contentId, u"a2"_s);
    hub().dispose();
    progressChanges.add(2);
    runTask(clock, clock.delay(std::chrono::milliseconds(0)));
    // Still two reads, one from the start and one from the first change; the change sent after
    // dispose() caused none.
    EXPECT_EQ(progressAsked.size(), 2);
}

// A course with a blank id and an element that is no object are dropped one by one, without losing
// the readable course beside them. If "courses" is not an array, or the snapshot itself is not an
// object, nothing is restored.
TEST_F(MediaHubControllerTest, TheSnapshotRestoresReadableCoursesOnly)
{
    const struct {
        const char *name;
        ordered_json snapshot;
        QStringList expected;
    } rows[] = {
        {"oneBlankId", {{"courses", {course(u"c1"_s).toJson(), course(u"  "_s).toJson(), "x"}}}, {u"c1"_s}},
        {"coursesAsObject", {{"courses", {{"a", course(u"c1"_s).toJson()}}}}, {}},
        {"noObject", ordered_json::array({course(u"c1"_s).toJson()}), {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A restore belongs to the start of a hub, so each row needs a new one to read its own
        // snapshot.
        m_hub.reset();
        storeSnapshot(row.snapshot);
        courseAnswers = {std::nullopt}; // the server is down, so what shows is the restore's
        startAndSettle();
        EXPECT_EQ(idsOf(hub().courses()), row.expected);
    }
}

TEST_F(MediaHubControllerTest, ARestoreNeverReplacesCoursesAFasterLoadStored)
{
    // array() is written out because a braced list with a single element can be taken by the JSON
    // library as that element itself instead of an array holding it.
    storeSnapshot({{"recommendedMediaIds", ordered_json::array({"cached"})},
        {"courses", ordered_json::array({course(u"cached"_s).toJson()})}});
    // The restore reads the store after the load has answered, and before that load's snapshot is written.
    storeDelays = {std::chrono::seconds(10), std::chrono::seconds(0), std::chrono::seconds(20)};
    // Only the first load gets the server's course and later ones fail, so no second answer could
    // cover up a restore that had put "cached" back.
    courseAnswers = {QList<Course> {course(u"server"_s)}, std::nullopt};
    feed = RecommendationFeedResult {.recommendedMediaIds = {u"server"_s}};
    hub().start();
    runTask(clock, hub().loadMediaHub());
    runTask(clock, hub().settle());
    EXPECT_EQ(idsOf(hub().courses()), QStringList {u"server"_s});
    EXPECT_EQ(hub().recommendedMediaIds(), QStringList {u"server"_s});
}

// The two caches are read with different delays, 5 s and 1 s, so one is ready well before the
// other. The very first list handed over must already hold the course and the upload; a list with
// just one of them would show that the hub had published too early.
TEST_F(MediaHubControllerTest, NothingIsHandedOverBeforeBothCachesAreRead)
{
    storeSnapshot({{"courses", ordered_json::array({course(u"c1"_s).toJson()})}});
    storeUploads({upload(u"u1"_s)});
    storeDelays = {std::chrono::seconds(5), std::chrono::seconds(1)};
    courseAnswers = {std::nullopt};
    startAndSettle();
    ASSERT_FALSE(published.isEmpty());
    EXPECT_EQ(published.first(), (QStringList {u"course_c1"_s, u"upload_u1"_s}));
}

TEST_F(MediaHubControllerTest, CachedIdListsAreTrimmedWithoutBlanksOrRepeats)
{
    // " a" becomes "a" when trimmed, which makes the second "a" a repeat; null and the empty
    // string are dropped, and "b" keeps its place after "a". The next call passes a JSON object
    // instead of an array, which gives an empty list.
    EXPECT_EQ(MediaHubController::parseCachedStringList({" a", "a", nullptr, "", "b"}), (QStringList {u"a"_s, u"b"_s}));
    EXPECT_TRUE(MediaHubController::parseCachedStringList({{"a", 1}}).isEmpty());
}

// Duplicates are removed in the order given, and only then is the list sorted newest first. So a
// (offset 1) wins over b (5), which has the same address, and over the later a (9), although both
// are newer. c and d have no address at all and are not duplicates of each other; their equal
// times leave them in the given order.
TEST_F(MediaHubControllerTest, DeduplicationKeepsTheFirstOfEachIdAndAddressSet)
{
    UploadedMediaItem sameAddresses = upload(u"b"_s, 5, u"https://youtube.com/watch?v=a"_s);
    UploadedMediaItem bareOne = upload(u"c"_s, 3);
    bareOne.youtubeUrl.reset();
    UploadedMediaItem bareTwo = bareOne;
    bareTwo.id = u"d"_s;
    UploadedMediaItem laterSameId = upload(u"a"_s, 9, u"https://youtube.com/watch?v=other"_s);
    EXPECT_EQ(idsOf(MediaHubUploads::dedupeUploadedVideos(
                  {upload(u"a"_s, 1), sameAddresses, bareOne, bareTwo, laterSameId})),
        (QStringList {u"c"_s, u"d"_s, u"a"_s}));

    QList<UploadedMediaItem> many;
    // Odd numbers get a time of +n and even ones -n, so m23 is the newest of the 25. The result
    // starts with m19, which shows that the list is cut to its first 20 items before sorting:
    // among m0 to m19 the newest is m19 (+19) and the oldest m18 (-18).
    for (int n = 0; n < 25; ++n)
        many.append(upload(u"m"_s + QString::number(n), n % 2 ? n : -n));
    const QList<UploadedMediaItem> kept = MediaHubUploads::dedupeUploadedVideos(many);
    ASSERT_EQ(kept.size(), 20);
    EXPECT_EQ(kept.first().id, u"m19"_s);
    EXPECT_EQ(kept.last().id, u"m18"_s);
}

// A course without a date ranks as the newest. Two courses of the same day are ordered by title,
// Alpha before beta, and the nine-day-old one comes last. A recommended id moves its course to the
// front whatever its age, and the others keep their order.
TEST_F(MediaHubControllerTest, RankingIsNewestFirstThenTitleThenRecommendedFirst)
{
    const QDateTime now = clock.nowLocal();
    const QDateTime day = now.addDays(-3);
    const QList<Course> courses {course(u"old"_s, u"A"_s, now.addDays(-9)), course(u"b"_s, u"beta"_s, day),
        course(u"a"_s, u"Alpha"_s, day), course(u"undated"_s, u"Z"_s)};
    EXPECT_EQ(idsOf(MediaHubController::rankCourses(courses, {}, now)),
        (QStringList {u"undated"_s, u"a"_s, u"b"_s, u"old"_s}));
    EXPECT_EQ(idsOf(MediaHubController::rankCourses(courses, {u"old"_s}, now)),
        (QStringList {u"old"_s, u"undated"_s, u"a"_s, u"b"_s}));

    courseAnswers = {courses};
    feed = RecommendationFeedResult {.recommendedCourseIds = {u"b"_s}};
    startAndSettle();
    EXPECT_EQ(hub().courses().first().courseId, u"b"_s); // an empty media list lets the course list order
}

TEST_F(MediaHubControllerTest, TheAgedCourseCleanUpNeedsAnAdministratorAndTheSetting)
{
    const QDateTime now = clock.nowUtc();
    // Age counts in whole days and must be exactly 150: 150 days and 5 hours still match, while
    // 149 and 151 days do not. The course of 151 days guards against reading the rule as "150 or
    // older".
    const QList<Course> courses {course(u"d150"_s, {}, now.addMSecs(-(150 * kDayMs + 5 * 3600 * 1000))),
        course(u"d149"_s, {}, now.addMSecs(-149 * kDayMs)), course(u"d151"_s, {}, now.addMSecs(-151 * kDayMs))};
    const struct {
        const char *name;
        QString role;
        bool setting;
        QStringList deleted;
    } rows[] = {
        {"adminWithSetting", u"Admin"_s, true, {u"d150"_s}},
        {"editorWithSetting", u"Editor"_s, true, {}},
        {"adminWithoutSetting", u"Admin"_s, false, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        m_hub.reset();
        // The fixture's lists outlive the hub, so the ids deleted in the previous row must be
        // cleared by hand.
        deletedCourses.clear();
        user = userWithRole(row.role);
        cleanup = row.setting;
        courseAnswers = {courses};
        startAndSettle();
        EXPECT_EQ(deletedCourses, row.deleted);
        EXPECT_EQ(hub().courses().size(), 3 - row.deleted.size());
    }
}

// The restored course survives the failed request. The error text loses the "Exception: " the fake
// throws with, and it is reported only as long as there are no uploads to show.
TEST_F(MediaHubControllerTest, AFailedCourseRequestKeepsCoursesAndReportsOnlyWithoutUploads)
{
    storeSnapshot({{"courses", ordered_json::array({course(u"c1"_s).toJson()})}});
    courseAnswers = {std::nullopt};
    startAndSettle();
    EXPECT_EQ(idsOf(hub().courses()), QStringList {u"c1"_s});
    EXPECT_EQ(hub().loadError(), u"Курстар жүктелмеді"_s);
    EXPECT_FALSE(hub().isLoading());

    // The store still holds the snapshot and the course request still fails; the one difference
    // for the new hub is the stored upload.
    m_hub.reset();
    storeUploads({upload(u"u1"_s)});
    startAndSettle();
    EXPECT_EQ(hub().loadError(), std::nullopt);
}

TEST_F(MediaHubControllerTest, SyncMergesKnownItemsAddsNewOnesAndLeavesAnUnchangedListAlone)
{
    storeUploads({upload(u"u1"_s, 1)});
    // The second item has a blank id and is skipped. u2 is dated 2030, later than the base time of
    // upload(), so it comes before u1.
    mediaList.body = R"([{"id":"u1","title":"Кітапбаян u1"},{"id":" "},{"id":"u2","title":"Кітапбаян жаңа",)"
                     R"("youtubeUrl":"https://youtube.com/watch?v=u2","createdAt":"2030-01-01T00:00:00Z"}])";
    startAndSettle();
    EXPECT_EQ(idsOf(hub().uploadedVideos()), (QStringList {u"u2"_s, u"u1"_s}));
    EXPECT_EQ(sentTokens.first(), u"tok"_s);

    runTask(clock, hub().syncUploadedVideoStatuses()); // new items take their merged form once
    runTask(clock, hub().settle());
    // Counting the writes shows what the contents could not: a sync that changes nothing must not
    // write the same list to the store again.
    const int writes = store->writes;
    runTask(clock, hub().syncUploadedVideoStatuses());
    runTask(clock, hub().settle());
    EXPECT_EQ(store->writes, writes);

    // The body is a readable list, so it is the status that marks this answer as failed; both
    // uploads stay.
    mediaList = HttpResponse {.status = 500, .headers = {}, .body = "[]", .url = {}};
    runTask(clock, hub().syncUploadedVideoStatuses());
    EXPECT_EQ(idsOf(hub().uploadedVideos()), (QStringList {u"u2"_s, u"u1"_s}));
}

// A server that lists more uploads than the 50 asked for has the hub read 50 of them: what stands past them is
// never looked at, let alone kept, stored and drawn; a list of 100,000 (megabytes) is not read at all.
TEST_F(MediaHubControllerTest, AListLongerThanAskedIsReadNoFurther)
{
    // With a count of 60, items 0 to 49 have an empty id and u50 to u59 are valid. Had the hub
    // skipped the blanks and read on until it had 50 good items, those ten would appear in
    // uploadedVideos().
    const auto list = [](int count) {
        QByteArray many = "[";
        for (int at = 0; at < count; ++at) {
            // The first 50 carry no id, which the hub skips.
            const QByteArray id = at < CatalogueBookSummaryService::kMediaListTake ? "" : "u" + QByteArray::number(at);
            many += (at ? ",{\"id\":\"" : "{\"id\":\"") + id + R"(","title":"Кітапбаян"})";
        }
        return many + ']';
    };
    for (const int count : {60, 100'000}) {
        SCOPED_TRACE(count);
        m_hub.reset();
        mediaList.body = list(count);
        startAndSettle();
        EXPECT_TRUE(hub().uploadedVideos().isEmpty()) << hub().uploadedVideos().size();
    }
}

TEST_F(MediaHubControllerTest, LessonMediaOfCoursesIsHidden)
{
    Course listed = course(u"c1"_s);
    // Copied before the lessons are added, so the course list answers without them and the hub
    // learns of them only through getCourseById.
    Course full = listed;
    CourseContent lessonByTitle;
    lessonByTitle.contentId = u"l1"_s;
    lessonByTitle.title = u"Абай жолы"_s;
    CourseContent shortTitle;
    shortTitle.contentId = u"l2"_s;
    shortTitle.title = u"Ән"_s;
    CourseContent byGuid;
    byGuid.contentId = u"l3"_s;
    // The GUID stands in upper case inside the address, while the upload's id has it in lower
    // case; they must still match.
    byGuid.contentUrl = u"https://cdn.example.org/AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE/v.mp4"_s;
    full.standaloneContents = QList<CourseContent> {lessonByTitle, shortTitle, byGuid};
    fullCourses.insert(u"c1"_s, full);
    courseAnswers = {QList<Course> {listed}};

    UploadedMediaItem sameTitle = upload(u"x1"_s, 1);
    // Matches the lesson "Абай жолы" although case and separator differ, so x1 is hidden. The
    // title "ән" matches a lesson just as well but is too short to count, so x2 stays visible.
    sameTitle.title = u"абай-жолы"_s;
    UploadedMediaItem threeLetters = upload(u"x2"_s, 2);
    threeLetters.title = u"ән"_s;
    UploadedMediaItem guidId = upload(u"aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"_s, 3);
    storeUploads({sameTitle, threeLetters, guidId, upload(u"free"_s, 4)});
    startAndSettle();
    EXPECT_EQ(idsOf(hub().visibleUploadedVideos()), (QStringList {u"free"_s, u"x2"_s}));
    // x2 is visible but not handed over: the published list is narrower than
    // visibleUploadedVideos().
    EXPECT_EQ(published.last(), (QStringList {u"course_c1"_s, u"upload_free"_s}));
}

TEST_F(MediaHubControllerTest, DeletingAnUploadAsksRemovesAndTellsTheOutcome)
{
    // An editor may delete uploads, whereas deleting courses takes an administrator.
    user = userWithRole(u"editor"_s);
    UploadedMediaItem item = upload(u"u1"_s);
    item.title = u"Абай"_s;
    item.mediaType = u"audio"_s;
    // Together with the default YouTube address this makes the question name both services.
    item.tencentUrl = u"https://v.qq.com/u1"_s;
    item.previewUrl = u"https://api.zelmora.kz/uploads/media/u1.mp3"_s;
    storeUploads({item});
    startAndSettle();
    ASSERT_EQ(hub().uploadedVideos().size(), 1);

    runTask(clock, hub().confirmDeleteUploadedMedia(item));
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_EQ(dialogs.questions[0].text,
        u"\"Абай\" аудионы өшірсек, ол серверден және YouTube / Tencent-тен түбегейлі өшіріледі."_s);
    EXPECT_EQ(deletedUploads, QStringList {u"u1"_s});
    EXPECT_TRUE(hub().uploadedVideos().isEmpty());
    // Progress is cleared under both the audio and the video kind, although this item is audio.
    EXPECT_EQ(clearedEntries, (QStringList {u"uploaded-audio/u1"_s, u"uploaded-video/u1"_s}));
    EXPECT_EQ(dialogs.messages.last(), u"Аудио өшірілді"_s);
    // The stored list is emptied too; otherwise the next start would restore the deleted upload.
    EXPECT_EQ(*store->getString(MediaCatalogueCache::kUploadsKey), u"[]"_s);

    const struct {
        const char *name;
        std::exception_ptr failure;
        QString message;
    } rows[] = {
        {"signInAgain", std::make_exception_ptr(AuthRequiredException(u"Authorization required"_s)),
            u"Өшіру үшін аккаунтқа қайта кіріңіз"_s},
        {"refused", std::make_exception_ptr(UserError(u"Медиа өшіру сәтсіз: 500 қате"_s)),
            u"Медиа өшірілмеді: Exception: Медиа өшіру сәтсіз: 500 қате"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        deleteFailure = row.failure;
        // Calls the deletion directly, without the question. Either failure returns false and
        // shows a message: a missing sign-in has its own text, while other errors are quoted with
        // their "Exception: " prefix.
        EXPECT_FALSE(runTask(clock, hub().deleteUploadedMedia(upload(u"u9"_s))));
        EXPECT_EQ(dialogs.messages.last(), row.message);
    }
}

TEST_F(MediaHubControllerTest, OnlyAdministratorsDeleteCourses)
{
    courseAnswers = {QList<Course> {course(u"c1"_s, u"Абай"_s)}};
    user = userWithRole(u"editor"_s);
    startAndSettle();
    // The refusal comes from the hub itself, before any request: the fake server would have
    // accepted the deletion and recorded the id.
    EXPECT_FALSE(runTask(clock, hub().deleteCourse(hub().courses().first())));
    EXPECT_TRUE(deletedCourses.isEmpty());

    m_hub.reset();
    user = userWithRole(u"admin"_s);
    startAndSettle();
    runTask(clock, hub().confirmDeleteCourse(hub().courses().first()));
    EXPECT_EQ(dialogs.questions.last().text, u"\"Абай\" курсын өшірсек, ол серверден түбегейлі өшіріледі."_s);
    EXPECT_EQ(deletedCourses, QStringList {u"c1"_s});
    // The fake server still lists c1, so the empty list comes from the hub's own removal and not
    // from a new load.
    EXPECT_TRUE(hub().courses().isEmpty());
    EXPECT_EQ(dialogs.messages.last(), u"Курс өшірілді"_s);
}

TEST_F(MediaHubControllerTest, TheDailyPickStaysUntilARefreshInANewSlot)
{
    storeUploads({upload(u"a"_s, 3000), upload(u"b"_s, 2000), upload(u"c"_s, 1000)});
    // Entries get their onOpen from these openers, and only entries that can be opened are picked,
    // so they are set before the start.
    hub().setOpeners({.openCourse = {}, .openVideoCourse = {}, .openUpload = [](UploadedMediaItem) {}});
    startAndSettle();
    const QList<MediaCatalogEntry> entries = hub().catalogEntries();
    ASSERT_EQ(entries.size(), 3);
    const QString first = hub().dailyPick(entries, MediaPrimaryTab::All)->id;
    // A rebuild with the entries in another order keeps the pick.
    const QList<MediaCatalogEntry> reversed {entries[2], entries[1], entries[0]};
    EXPECT_EQ(hub().dailyPick(reversed, MediaPrimaryTab::All)->id, first);

    // Half an hour stays within the slot, so even a refresh keeps the pick. The three hours added
    // below reach a new slot, and the refresh then changes it.
    clock.advance(std::chrono::minutes(30));
    runTask(clock, hub().refreshFromPull());
    EXPECT_EQ(hub().dailyPick(entries, MediaPrimaryTab::All)->id, first);

    clock.advance(std::chrono::hours(3));
    runTask(clock, hub().refreshFromPull());
    runTask(clock, hub().settle());
    EXPECT_NE(hub().dailyPick(entries, MediaPrimaryTab::All)->id, first);
    // Entries nothing opens are never picked.
    QList<MediaCatalogEntry> closed = entries;
    for (MediaCatalogEntry &entry : closed)
        entry.onOpen = {};
    EXPECT_FALSE(hub().dailyPick(closed, MediaPrimaryTab::Video));
}

TEST_F(MediaHubControllerTest, ReasonsAreAskedOncePerOwnerAndDay)
{
    QList<UploadedMediaItem> many;
    for (int i = 0; i < 18; ++i)
        many.append(upload(u"m"_s + QString::number(i), i * 1000));
    storeUploads(many.mid(0, 18));
    startAndSettle();
    // This second load on the same day, for the same guest, must add no request.
    runTask(clock, hub().loadMediaHub());
    runTask(clock, hub().settle());
    // The store keeps 20 uploads; 16 of them are offered.
    EXPECT_EQ(reasonRequests, QStringList {u"guest/media/16"_s});
    EXPECT_TRUE(hub().dailyDiscoveryCopy().hasAny());

    // A new day asks again at the next load, and so does another user.
    clock.advance(std::chrono::hours(24));
    runTask(clock, hub().refreshFromPull());
    runTask(clock, hub().loadMediaHub());
    runTask(clock, hub().settle());
    // The day has not changed since the last request, so the new owner u1 is the only reason to
    // ask again.
    hub().setUser(userWithRole(u"reader"_s));
    runTask(clock, hub().loadMediaHub());
    runTask(clock, hub().settle());
    EXPECT_EQ(reasonRequests, (QStringList {u"guest/media/16"_s, u"guest/media/16"_s, u"u1/media/16"_s}));
}

TEST_F(MediaHubControllerTest, CatalogueEntriesFollowCategoriesAndRecommendations)
{
    user = userWithRole(u"editor"_s);
    categories = {MediaCategoryOption {7, u"Әдебиет"_s, u"video"_s, u"adebiet"_s, 0},
        MediaCategoryOption {8, u"Жалпы тақырып"_s, u"video"_s, {}, 5}};
    UploadedMediaItem other = upload(u"n"_s, 9000);
    other.title = u"Жаңалық"_s;
    storeUploads({upload(u"old"_s, 0), upload(u"new"_s, 5000), other});
    feed = RecommendationFeedResult {};
    // x and y match no upload and are passed over. old is the only known recommendation, so it
    // comes before new, although new was uploaded later.
    feed->recommendedMediaIds = {u"x"_s, u"y"_s, u"old"_s};
    startAndSettle();
    const QList<MediaCatalogEntry> entries = hub().catalogEntries();
    QStringList ids;
    for (const MediaCatalogEntry &entry : entries)
        ids.append(entry.id);
    EXPECT_EQ(ids, (QStringList {u"upload_old"_s, u"upload_new"_s}));
    // The key is made of the media type and the category's id; the upload falls under category 8,
    // not 7.
    EXPECT_EQ(entries[0].categoryKey, u"media_category_video_8"_s);
    EXPECT_TRUE(entries[0].onDelete);
    // No openers were set in this test, so the entry can be deleted by the editor but not opened.
    EXPECT_FALSE(entries[0].onOpen);
}

TEST_F(MediaHubControllerTest, AnUploadIsRegisteredFirstAndTheHubReloads)
{
    user = userWithRole(u"editor"_s);
    UploadedMediaItem listed = upload(u"m1"_s, 0);
    // m1 starts out older than z, so finding it first afterwards is due to the registration. Its
    // id is already listed, and the item must be updated, not added a second time.
    storeUploads({upload(u"z"_s, 5000), listed});
    startAndSettle();
    bool busyWhileOpen = false;
    dialogs.whileOpen = [this, &busyWhileOpen] { busyWhileOpen = hub().isUploading(); };
    MediaInsertResult result;
    // The type says video and mediaType says audio; the message "Аудио жүктелді" shows that
    // mediaType decides the wording.
    result.type = MediaInsertType::Video;
    result.url = u"https://api.zelmora.kz/uploads/media/m1.mp3"_s;
    result.mediaType = u"audio"_s;
    result.mediaId = u"m1"_s;
    result.title = u" Жаңа атау "_s;
    dialogs.insertResult = result;
    runTask(clock, hub().openMediaUploadDialog(u"audio"_s));
    runTask(clock, hub().settle());
    EXPECT_EQ(dialogs.insertTypes, QStringList {u"audio"_s});
    EXPECT_TRUE(busyWhileOpen);
    EXPECT_FALSE(hub().isUploading());
    ASSERT_EQ(idsOf(hub().uploadedVideos()), (QStringList {u"m1"_s, u"z"_s}));
    EXPECT_EQ(hub().uploadedVideos().first().title, u"Жаңа атау"_s);
    EXPECT_EQ(dialogs.messages, QStringList {u"Аудио жүктелді"_s});
    // The trimmed title is in the store as well, so it survives a restart.
    EXPECT_TRUE(store->getString(MediaCatalogueCache::kUploadsKey)->contains(u"Жаңа атау"_s));

    // No address: nothing is registered, yet the buttons come back.
    result.url.clear();
    result.mediaId = u"m9"_s;
    dialogs.insertResult = result;
    runTask(clock, hub().openMediaUploadDialog(u"video"_s));
    EXPECT_FALSE(idsOf(hub().uploadedVideos()).contains(u"m9"_s));
    EXPECT_FALSE(hub().isUploading());
}

TEST_F(MediaHubControllerTest, AReaderCannotOpenTheUploadDialog)
{
    user = userWithRole(u"reader"_s);
    startAndSettle();
    runTask(clock, hub().openMediaUploadDialog(u"video"_s));
    // insertMedia() records each call, so an empty list proves that the dialog was not opened at
    // all.
    EXPECT_TRUE(dialogs.insertTypes.isEmpty());
}

} // namespace
} // namespace media_hub_controller_test
