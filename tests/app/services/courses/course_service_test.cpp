#include "app/platform/http/http_error.h"
#include "app/services/courses/course_service.h"
#include "app/services/server_access/account_security_client.h"
#include "tests/app/services/courses/course_client_fixture.h"
#include "tests/support/qstring_printer.h"

#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using course_client_fixture::CourseClientFixture;

namespace course_service_test {
namespace {

const QString kCoursesPath = u"/api/Course"_s;

// Mimics a server's HTML page; the text/html content type is what lets the client tell it from a
// JSON reply.
FakeHttpAnswer htmlAnswer(int status)
{
    return FakeHttpAnswer::status(status, "<html></html>", {{"Content-Type", "text/html; charset=utf-8"}});
}

class CourseServiceTest : public CourseClientFixture {
protected:
    std::unique_ptr<CourseService> makeService() { return overStandIn<CourseService>(); }
};

TEST_F(CourseServiceTest, ACourseIsReadWithItsSectionsAndAMissingOneIsNone)
{
    // l1 and l2 are playable for different reasons: l1 is published, and l2 is not but has a
    // completed upload. l1 stands directly in the course and l2 inside a section, so both places
    // are read.
    backEnd.route("GET", u"/api/Course/c1"_s,
        StandInAnswer::json(R"({"courseId":"c1","title":"Домбыра","coverUrl":"https://x.kz/c.jpg",)"
                            R"("standaloneContents":[{"contentId":"l1","orderIndex":2,"isPublished":true}],)"
                            R"("sections":[{"orderIndex":1,"contents":[{"contentId":"l2","isPublished":false,)"
                            R"("uploadStatus":"Completed"}]}]})"));
    const auto service = makeService();
    const std::optional<Course> course = run(service->getCourseById(u"c1"_s));
    ASSERT_TRUE(course);
    EXPECT_EQ(course->courseId, u"c1"_s);
    EXPECT_EQ(course->title, u"Домбыра"_s);
    ASSERT_TRUE(course->standaloneContents);
    EXPECT_EQ(course->standaloneContents->at(0).orderIndex, 2);
    EXPECT_TRUE(course->standaloneContents->at(0).isPlayable());
    ASSERT_TRUE(course->sections);
    EXPECT_FALSE(course->sections->at(0).contents->at(0).isPublished);
    EXPECT_TRUE(course->sections->at(0).contents->at(0).isPlayable());

    EXPECT_FALSE(run(service->getCourseById(u"gone"_s))); // unrouted: 404
    // A 404 means there is no such course and gives nullopt, while a 500 is thrown, so a caller
    // can tell an absent course from a failed request.
    backEnd.route("GET", u"/api/Course/broken"_s, StandInAnswer::json("{}", 500));
    EXPECT_THROW(run(service->getCourseById(u"broken"_s)), std::runtime_error);
    // A lesson of the wrong shape refuses the course.
    backEnd.route("GET", u"/api/Course/odd"_s, StandInAnswer::json(R"({"standaloneContents":[{"title":5}]})"));
    EXPECT_THROW(run(service->getCourseById(u"odd"_s)), std::runtime_error);
    // An identifier that would climb out of the path is answered as missing before anything is sent.
    EXPECT_FALSE(run(service->getCourseById(u".."_s)));
    EXPECT_TRUE(backEnd.requests("GET", u"/api/Course/.."_s).empty());
}

TEST_F(CourseServiceTest, AsksForThePublishedFirstPageAndRetriesAfterAFailure)
{
    // A retry count of 1 allows two attempts in all, so the 503 uses up the first and the page
    // comes from the second. The query is read from the first one.
    backEnd.routeSequence("GET", kCoursesPath,
        {StandInAnswer::json(R"({"error":"busy"})", 503),
            StandInAnswer::json(R"({"items":[{"courseId":"c1","title":"Домбыра","lessonCount":3,
                "sections":[{"orderIndex":1,"contents":[{"orderIndex":0,"isPublished":true,"contentType":"audio"}]}]}]})")});
    const auto service = makeService();
    const QList<Course> courses = run(service->getCourses(200, 1));
    ASSERT_EQ(courses.size(), 1);
    EXPECT_EQ(courses[0].courseId, u"c1"_s);
    EXPECT_EQ(courses[0].lessonCount, 3);
    ASSERT_TRUE(courses[0].sections);
    EXPECT_EQ(courses[0].sections->at(0).contents->at(0).contentType, u"audio"_s);
    const auto requests = backEnd.requests("GET", kCoursesPath);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].queryValue(u"pageNumber"_s), u"1"_s);
    EXPECT_EQ(requests[0].queryValue(u"pageSize"_s), u"200"_s);
    EXPECT_EQ(requests[0].queryValue(u"isPublished"_s), u"true"_s);
}

TEST_F(CourseServiceTest, FailsWithoutRetriesAndReadsAReplyWithoutItemsAsEmpty)
{
    backEnd.route("GET", kCoursesPath, StandInAnswer::json(R"({"error":"down"})", 500));
    const auto service = makeService();
    EXPECT_THROW(run(service->getCourses(200, 0)), std::runtime_error);
    EXPECT_EQ(backEnd.requests("GET", kCoursesPath).size(), 1u);

    // A reply without items is an empty page, not a failure, even if it holds a list under another
    // key.
    backEnd.route("GET", kCoursesPath, StandInAnswer::json(R"({"data":[]})"));
    EXPECT_TRUE(run(service->getCourses(200, 0)).isEmpty());
}

// A page longer than asked is read no further than asked: of 100,000 courses (megabytes) the first 80 show, and
// what stands past them is not read at all, not even to see that it is whole.
TEST_F(CourseServiceTest, APageIsReadNoFurtherThanItsSize)
{
    const auto page = [](int count) {
        QByteArray items;
        for (int at = 0; at < count; ++at)
            items += (at ? ",{\"courseId\":\"c" : "{\"courseId\":\"c") + QByteArray::number(at)
                + R"(","title":"Курс","description":"Қазақ әдебиетінің қысқа курсы"})";
        return R"({"items":[)" + items + "]}";
    };
    // Late items take 110 bytes each, so taking off 900 bytes removes the closing brackets and
    // eight whole items and breaks the ninth from the end. More than 80 whole courses remain
    // before the break, and the page still has to be read without a failure.
    const QByteArray cut = page(100).chopped(900);
    const struct {
        const char *name;
        QByteArray body;
    } rows[] = {{"longer", page(120)}, {"huge", page(100'000)}, {"cutPastThePage", cut}};
    const auto service = makeService();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        backEnd.route("GET", kCoursesPath, StandInAnswer::json(row.body));
        const QList<Course> courses = run(service->getCourses(80, 0));
        ASSERT_EQ(courses.size(), 80);
        // c79 is the 80th course, as the numbering starts at 0.
        EXPECT_EQ(courses.last().courseId, u"c79"_s);
    }
}

TEST_F(CourseServiceTest, ListAttemptsArePausedOneAndTwoSecondsAndTheLastFailureIsThrown)
{
    // retryCount is the number of attempts after the first, with pauses of 1000 and then 2000 ms:
    // with a count of 2 the attempts fall at 0, 1000 and 3000. A 404 or a reply of the wrong shape
    // is retried like a 500, while a reply without items succeeds at once. A count of -1 allows no
    // attempt, so nothing is sent and the general failure text is thrown.
    const struct {
        const char *name;
        FakeHttpAnswer answer;
        int retryCount;
        QString outcome;
        std::vector<qint64> offsetsMs;
    } rows[] = {
        {"serverError", FakeHttpAnswer::json("{}", 500), 2, u"Internal server error (500)"_s, {0, 1000, 3000}},
        {"notEnabled", FakeHttpAnswer::json("{}", 404), 2, u"Course feature not enabled"_s, {0, 1000, 3000}},
        {"otherStatus", FakeHttpAnswer::json("{}", 418), 0, u"Failed to get courses: 418"_s, {0}},
        {"noItems", FakeHttpAnswer::json(R"({"total":0})"), 2, u"ok"_s, {0}},
        {"bareArray", FakeHttpAnswer::json(R"([{"courseId":"c1"}])"), 1, u"Course list reply is not an object"_s,
            {0, 1000}},
        {"htmlPage", htmlAnswer(200), 0, u"API returned non-JSON response"_s, {0}},
        {"negativeRetries", FakeHttpAnswer::json(R"({"items":[]})"), -1, u"获取课程列表失败"_s, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        fake.answer("GET", kCoursesPath, row.answer);
        // The clock and the list carry on from row to row, so the list is emptied and each time is
        // taken relative to the start of its own row.
        sentAtMs.clear();
        const auto service = overFake<CourseService>();
        const qint64 startMs = session.clock.nowUtcMs();
        EXPECT_EQ(failureOf(service->getCourses(80, row.retryCount)), row.outcome);
        std::vector<qint64> offsets;
        for (const qint64 at : sentAtMs)
            offsets.push_back(at - startMs);
        EXPECT_EQ(offsets, row.offsetsMs);
    }
    // The last row sends nothing, so this is the request of the row before it.
    EXPECT_EQ(fake.requests().back().url.query(QUrl::FullyEncoded), u"pageNumber=1&pageSize=80&isPublished=true"_s);
}

// A page's client over the owner's chain and user service sends through them and makes neither: without the
// borrowed chain its request would leave through a platform client of its own, and the fake would see none.
TEST_F(CourseServiceTest, OverTheOwnersChainAndUserServiceItSendsThroughThemAndLeavesThemOpen)
{
    const std::unique_ptr<UserService> users = session.userServiceOver(fake);
    fake.answer("GET", u"/api/Course/c1"_s, FakeHttpAnswer::json(R"({"courseId":"c1"})"));
    // context() does not set chain or users; setting both is what makes the service borrow them.
    // Only raw pointers are handed over, so users has to outlive each service built from this
    // context.
    CourseApiClient::Context borrowing = context();
    borrowing.chain = &fake;
    borrowing.users = users.get();
    auto service = std::make_unique<CourseService>(borrowing);
    ASSERT_TRUE(run(service->getCourseById(u"c1"_s)));
    const std::vector<HttpRequest> sent = requestsTo("GET", u"/api/Course/c1"_s);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].headers.value("Authorization"), "Bearer " + firstToken.toUtf8());
    // Dispose and destruction are both run, since either could close what the service only
    // borrows.
    service->dispose();
    service.reset();
    // Both go on serving the owner's other users.
    EXPECT_EQ(run(users->getAuthToken()), firstToken);
    auto next = std::make_unique<CourseService>(borrowing);
    EXPECT_TRUE(run(next->getCourseById(u"c1"_s)));
    EXPECT_EQ(requestsTo("GET", u"/api/Course/c1"_s).size(), 2u);
}

TEST_F(CourseServiceTest, OnlyAnUnrestrictedGetIsRepeatedOnceWithTheRefreshedToken)
{
    // The extra n claim makes this token differ from firstToken, so the Authorization headers show
    // which of the two was sent.
    const QString fresh = token({{"sub", "7"}, {"n", 2}});
    fake.answer("POST", u"/api/Auth/refresh-token"_s,
        FakeHttpAnswer::json(
            QByteArray::fromStdString(ordered_json {{"accessToken", fresh}, {"refreshToken", "r2"}}.dump())));
    // A 401 with the restriction header concerns the account and not an expired token, so it does
    // not lead to a refresh: the second reply of the sequence stays unused and the course fails
    // with the first status.
    FakeHttpAnswer restricted = FakeHttpAnswer::json(R"({"code":"x"})", 401);
    restricted.response.headers.set(AccountSecurityClient::kRestrictionHeader, "account_suspended");

    fake.answerSequence("GET", u"/api/Course/c1"_s, {restricted, FakeHttpAnswer::json(R"({"courseId":"c1"})")});
    auto service = overFake<CourseService>();
    EXPECT_EQ(failureOf(service->getCourseById(u"c1"_s)), u"获取课程详情失败: 401"_s);
    EXPECT_EQ(requestsTo("GET", u"/api/Course/c1"_s).size(), 1u);
    EXPECT_TRUE(requestsTo("POST", u"/api/Auth/refresh-token"_s).empty());

    // A plain 401 leads to a refresh and one repeat: the first request bears the old token and the
    // second the fresh one.
    fake.answerSequence(
        "GET", u"/api/Course/c2"_s, {FakeHttpAnswer::json("{}", 401), FakeHttpAnswer::json(R"({"courseId":"c2"})")});
    EXPECT_EQ(run(service->getCourseById(u"c2"_s))->courseId, u"c2"_s);
    const auto sent = requestsTo("GET", u"/api/Course/c2"_s);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].headers.value("Authorization"), "Bearer " + firstToken.toUtf8());
    EXPECT_EQ(sent[1].headers.value("Authorization"), "Bearer " + fresh.toUtf8());
    // The order of the first five headers is checked, not just their presence; later ones are left
    // open.
    QList<QByteArray> names;
    for (const auto &field : sent[0].headers.fields())
        names.append(field.first);
    EXPECT_EQ(names.mid(0, 5),
        (QList<QByteArray> {"Accept", "Content-Type", "X-Device-ID", "X-Install-ID", "Authorization"}));

    // Like, favourite and delete are never repeated.
    fake.answer("POST", u"/api/Course/c2/like"_s, FakeHttpAnswer::json("{}", 401));
    EXPECT_EQ(failureOf(service->likeCourse(u"c2"_s)), u"Please login first"_s);
    EXPECT_EQ(requestsTo("POST", u"/api/Course/c2/like"_s).size(), 1u);
}

TEST_F(CourseServiceTest, EachOperationJudgesItsStatusAndContentType)
{
    using Operation = std::function<QString(CourseService &)>;
    // Takes the task by auto so that one helper serves results of different types; only the
    // failure text or ok is kept.
    const auto summary = [this](auto task) { return failureOf(std::move(task)); };
    // The same status means different things to different operations. 404 is no course for the
    // detail but a failure for comments; 204 is success for deletion but a failure for a
    // favourite; an HTML page hides the status for a like, while for an unlike the status is
    // reported. A JSON body without a content type is refused too, and a comment whose id is a
    // string fails the whole list. An array as play information counts as none.
    const struct {
        const char *name;
        QByteArray method;
        QString path;
        FakeHttpAnswer answer;
        Operation operation;
        QString outcome;
    } rows[] = {
        {"detailMissing", "GET", u"/api/Course/c1"_s, FakeHttpAnswer::json("{}", 404),
            [this](CourseService &s) { return run(s.getCourseById(u"c1"_s)) ? u"course"_s : u"none"_s; }, u"none"_s},
        {"detailHtml", "GET", u"/api/Course/c1"_s, htmlAnswer(200),
            [&](CourseService &s) { return summary(s.getCourseById(u"c1"_s)); },
            u"Course details API returned non-JSON"_s},
        {"detailStatus", "GET", u"/api/Course/c1"_s, FakeHttpAnswer::json("{}", 503),
            [&](CourseService &s) { return summary(s.getCourseById(u"c1"_s)); }, u"获取课程详情失败: 503"_s},
        {"commentsMissing", "GET", u"/api/Course/c1/comments"_s, FakeHttpAnswer::json("[]", 404),
            [&](CourseService &s) { return summary(s.getCourseComments(u"c1"_s)); }, u"Failed to get comments: 404"_s},
        {"commentsUntyped", "GET", u"/api/Course/c1/comments"_s, FakeHttpAnswer::status(200, "[]"),
            [&](CourseService &s) { return summary(s.getCourseComments(u"c1"_s)); },
            u"Comments API returned non-JSON"_s},
        {"commentsRead", "GET", u"/api/Course/c1/comments"_s,
            FakeHttpAnswer::json(R"([{"commentId":1,"content":"Жақсы"},{"commentId":2}])"),
            [this](CourseService &s) { return run(s.getCourseComments(u"c1"_s)).at(0).content; }, u"Жақсы"_s},
        {"commentWrongType", "GET", u"/api/Course/c1/comments"_s, FakeHttpAnswer::json(R"([{"commentId":"1"}])"),
            [&](CourseService &s) { return summary(s.getCourseComments(u"c1"_s)); },
            uR"("commentId" is not an integer)"_s},
        {"playArray", "GET", u"/api/Course/c1/contents/l1/play"_s, FakeHttpAnswer::json("[]"),
            [this](CourseService &s) { return run(s.getContentPlayInfo(u"c1"_s, u"l1"_s)) ? u"play"_s : u"none"_s; },
            u"none"_s},
        {"playStatus", "GET", u"/api/Course/c1/contents/l1/play"_s, FakeHttpAnswer::json("{}", 403),
            [&](CourseService &s) { return summary(s.getContentPlayInfo(u"c1"_s, u"l1"_s)); },
            u"Failed to get play info: 403"_s},
        {"myCourses", "GET", u"/api/Course/my-courses"_s, FakeHttpAnswer::json(R"([{"courseId":"m1"}])"),
            [this](CourseService &s) { return run(s.getMyCourses()).at(0).courseId; }, u"m1"_s},
        {"myCoursesStatus", "GET", u"/api/Course/my-courses"_s, FakeHttpAnswer::json("[]", 500),
            [&](CourseService &s) { return summary(s.getMyCourses()); }, u"Failed to get purchased courses: 500"_s},
        {"likeHtml", "POST", u"/api/Course/c1/like"_s, htmlAnswer(502),
            [&](CourseService &s) { return summary(s.likeCourse(u"c1"_s)); }, u"API returned error page"_s},
        {"unlikeStatus", "DELETE", u"/api/Course/c1/like"_s, htmlAnswer(500),
            [&](CourseService &s) { return summary(s.unlikeCourse(u"c1"_s)); }, u"取消点赞失败: 500"_s},
        {"favoriteNoContent", "POST", u"/api/Course/c1/favorite"_s, FakeHttpAnswer::status(204),
            [&](CourseService &s) { return summary(s.favoriteCourse(u"c1"_s)); }, u"收藏失败: 204"_s},
        {"unfavoriteSignedOut", "DELETE", u"/api/Course/c1/favorite"_s, FakeHttpAnswer::status(401),
            [&](CourseService &s) { return summary(s.unfavoriteCourse(u"c1"_s)); }, u"请先登录"_s},
        {"deleteNoContent", "DELETE", u"/api/Course/c1"_s, FakeHttpAnswer::status(204),
            [&](CourseService &s) { return summary(s.deleteCourse(u"c1"_s)); }, u"ok"_s},
        {"deleteForbidden", "DELETE", u"/api/Course/c1"_s, FakeHttpAnswer::status(403),
            [&](CourseService &s) { return summary(s.deleteCourse(u"c1"_s)); }, u"删除课程失败: 403"_s},
    };
    const auto service = overFake<CourseService>();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The rows only describe calls; each runs after its answer is in place, as many of them
        // share a path.
        fake.answer(row.method, row.path, row.answer);
        EXPECT_EQ(row.operation(*service), row.outcome);
    }
}

TEST_F(CourseServiceTest, ThirtySecondsOfSilenceFailTheExchange)
{
    // A held answer is not delivered, so the exchange can end only by the time limit, measured on
    // the fake clock.
    FakeHttpAnswer silent = FakeHttpAnswer::status(200);
    silent.held = true;
    fake.answer("POST", u"/api/Course/c1/favorite"_s, silent);
    const auto service = overFake<CourseService>();
    const qint64 startMs = session.clock.nowUtcMs();
    // Other kinds of exception are not caught and fail the case, and a return without one is
    // reported explicitly, so only a timeout passes.
    try {
        run(service->favoriteCourse(u"c1"_s));
        ADD_FAILURE() << "the silent exchange succeeded";
    } catch (const HttpError &error) {
        EXPECT_TRUE(error.isTimeout());
    }
    EXPECT_EQ(session.clock.nowUtcMs() - startMs, 30000);
}

TEST_F(CourseServiceTest, AnIdentifierIsOnePathSegment)
{
    const auto service = overFake<CourseService>();
    // No answer is set for this path, so the result is empty; the point is the address, in which
    // /, ? and # are percent-encoded and so stay part of one segment.
    EXPECT_FALSE(run(service->getCourseById(u"a/b?x#y"_s)));
    ASSERT_EQ(fake.requests().size(), 1u);
    EXPECT_EQ(fake.requests().back().url.toString(QUrl::FullyEncoded),
        session.api.primaryBaseUrl() + u"/api/Course/a%2Fb%3Fx%23y"_s);

    // Nothing is sent for an identifier no segment can hold; each operation answers as it answers a 404.
    EXPECT_FALSE(run(service->getCourseById(u".."_s)));
    EXPECT_FALSE(run(service->getContentPlayInfo(u"c1"_s, u"."_s)));
    EXPECT_EQ(failureOf(service->deleteCourse(u".."_s)), u"删除课程失败: 404"_s);
    EXPECT_EQ(failureOf(service->likeCourse(u""_s)), u"Like failed: 404"_s);
    // Still 1, the request from above: the four refused calls added none.
    EXPECT_EQ(fake.requests().size(), 1u);
}

} // namespace
} // namespace course_service_test
