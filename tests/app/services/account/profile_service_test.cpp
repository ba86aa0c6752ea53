#include "app/services/account/profile_service.h"
#include "app/services/account/user_service.h"
#include "app/services/books/book_service.h"
#include "app/services/courses/course_service.h"
#include "app/storage/memory_store.h"
#include "tests/support/account_stand_in.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kMyBooksPath = u"/api/Book/my-books"_s;
const QString kCoursesPath = u"/api/Course/my-courses"_s;
const QString kLikesPath = u"/api/User/likes"_s;
const QString kFavoritesPath = u"/api/User/favorites"_s;
const QString kQuotaPath = u"/api/rate-limit/deepseek"_s;

class ProfileServiceTest : public testing::Test, public AccountStandIn {
protected:
    // GoogleTest builds a new fixture for each test, so a token is in place before the body runs.
    ProfileServiceTest() { storeTokens(token({{"sub", "7"}})); }

    // Each call gives a new service with its own course and book services, while preferences,
    // tokens and back end stay those of the fixture. That lets a test route a new answer and start
    // over without losing what is stored.
    std::unique_ptr<ProfileService> makeService()
    {
        const RoutingHttpClient::Context routing {session.api, session.region, session.deviceIds, session.clock};
        return std::make_unique<ProfileService>(
            std::make_unique<CourseService>(
                CourseService::Context {routing, session.preferences, &session.tokens}, transport(), userService()),
            std::make_unique<BookService>(
                BookService::Context {routing, session.preferences, &session.tokens}, transport()),
            userService(), session.preferences);
    }

    void routeAll(const StandInAnswer &answer)
    {
        for (const QString &path : {kMyBooksPath, kCoursesPath, kLikesPath, kFavoritesPath, kQuotaPath})
            backEnd.route("GET", path, answer);
    }

    // Reads the raw text past the service's own parsing, so tests can compare exactly what was
    // written.
    std::optional<QString> storedOverview() const { return session.preferences->getString(ProfileService::kCacheKey); }
};

TEST_F(ProfileServiceTest, AllSourcesFailingGiveZerosAndLeaveTheStoredOverview)
{
    // Seeded with a count that differs from the zeros the failed fetch returns, so an overwrite
    // would show both in the raw text and in the reloaded count.
    run(session.preferences->setString(ProfileService::kCacheKey, uR"({"likedCount":4})"_s));
    routeAll(StandInAnswer::json(R"({"error":"down"})", 500));
    const auto service = makeService();
    const ProfileOverview overview = run(service->fetchOverview());
    EXPECT_EQ(overview, ProfileOverview());
    EXPECT_EQ(storedOverview(), uR"({"likedCount":4})"_s);
    EXPECT_EQ(run(service->loadCachedOverview())->likedCount, 4);
    // Every source was asked, none waited for another.
    for (const QString &path : {kMyBooksPath, kCoursesPath, kLikesPath, kFavoritesPath, kQuotaPath})
        EXPECT_EQ(backEnd.requests("GET", path).size(), 1u) << path.toStdString();
}

TEST_F(ProfileServiceTest, CountsTheListsAndReadsTheQuotaAndStoresTheResultInOrder)
{
    backEnd.route("GET", kCoursesPath, StandInAnswer::json(R"([{"courseId":"1"},{"courseId":"2"}])"));
    // Both books stand at 100 percent, so only the status tells them apart: 1 counts as being
    // read, 2 does not. That is why two books are owned but one is being read.
    backEnd.route("GET", kMyBooksPath,
        StandInAnswer::json(R"([{"id":"a","title":"А","progressPercentage":100,"readingStatus":1},)"
                            R"({"id":"b","title":"Б","progressPercentage":100,"readingStatus":2}])"));
    backEnd.route("GET", kLikesPath, StandInAnswer::json(R"([1,2,3])"));
    backEnd.route("GET", kFavoritesPath, StandInAnswer::json(R"([1])"));
    // Covers the quota's number formats and key order. Text such as "15" is read as a number, but
    // the real 20.0 is passed over and the limit falls to 30. "x" gives no remaining value instead
    // of failing the fetch.
    const struct {
        const char *name;
        const char *quota;
        std::optional<qint64> limit;
        std::optional<qint64> remaining;
    } rows[] = {
        {"limitAndRemainingRequestsText", R"({"limit":20,"remainingRequests":"7"})", 20, 7},
        {"realDailyLimitFallsThroughToLimit", R"({"dailyLimit":20.0,"limit":30,"remaining":2})", 30, 2},
        {"dailyLimitFirst", R"({"dailyLimit":"15","limit":30,"remaining":"x"})", 15, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Only the quota changes from row to row; the four routes set above keep their answers.
        backEnd.route("GET", kQuotaPath, StandInAnswer::json(row.quota));
        const auto service = makeService();
        const ProfileOverview overview = run(service->fetchOverview());
        EXPECT_EQ(overview.purchasedCourseCount, 2);
        EXPECT_EQ(overview.purchasedBookCount, 2);
        EXPECT_EQ(overview.readingBookCount, 1); // at 100 % but with status 1
        EXPECT_EQ(overview.likedCount, 3);
        EXPECT_EQ(overview.favoritedCount, 1);
        EXPECT_EQ(overview.deepSeekLimit, row.limit);
        EXPECT_EQ(overview.deepSeekRemaining, row.remaining);
        // The quota reply is kept whole beside the two numbers, so keys that were passed over are
        // still there.
        EXPECT_EQ(overview.deepSeekRaw, ordered_json::parse(row.quota));
        EXPECT_EQ(storedOverview(), json::compactText(overview.toJson()));
    }
    // Pins the order of the first keys in the stored text, which comparing parsed values might not
    // show.
    EXPECT_TRUE(storedOverview()->startsWith(uR"({"purchasedCourseCount":2,"purchasedBookCount":2,)"_s));
}

TEST_F(ProfileServiceTest, AnUnreadableStoredOverviewIsNone)
{
    const auto service = makeService();
    // The last two texts are valid JSON but not objects, and they count as no overview just like
    // blank or broken text; no exception may escape.
    for (const QString &text : {u""_s, u"  "_s, u"{not json"_s, u"[1,2]"_s, u"42"_s}) {
        run(session.preferences->setString(ProfileService::kCacheKey, text));
        EXPECT_FALSE(run(service->loadCachedOverview())) << text.toStdString();
    }
}

TEST(ProfileReadingNow, ABookIsInProgressByPercentFractionStatusOrDate)
{
    // Progress strictly between nothing and full counts as reading. Values above the range are
    // clamped first, so 140 percent becomes 100 and 1.7 becomes 1.0, both finished. Status 1 wins
    // even at 100 percent. A last-read date makes a book at zero count, unless the date is blank,
    // but does not reopen a finished book with status 2.
    const struct {
        const char *name;
        qint64 percent;
        double fraction;
        qint64 status;
        std::optional<QString> lastRead;
        bool reading;
    } rows[] = {
        {"untouched", 0, 0.0, 0, std::nullopt, false},
        {"percentInside", 40, 0.0, 0, std::nullopt, true},
        {"percentAboveHundredClamps", 140, 0.0, 0, std::nullopt, false},
        {"fractionInside", 0, 0.3, 0, std::nullopt, true},
        {"fractionAboveOneClamps", 0, 1.7, 0, std::nullopt, false},
        {"fullButStatusReading", 100, 0.0, 1, std::nullopt, true},
        {"zeroWithLastReadDate", 0, 0.0, 0, u"2025-01-02"_s, true},
        {"blankLastReadDate", 0, 0.0, 0, u"  "_s, false},
        {"finishedWithDate", 100, 1.0, 2, u"2025-01-02"_s, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        BookModel book;
        book.progressPercentage = row.percent;
        book.readingProgress = row.fraction;
        book.readingStatus = row.status;
        book.lastReadDate = row.lastRead;
        EXPECT_EQ(ProfileService::isBookReadingNow(book), row.reading);
    }
}

} // namespace
