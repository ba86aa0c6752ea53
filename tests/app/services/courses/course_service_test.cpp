#include "app/services/courses/course_service.h"
#include "tests/support/account_stand_in.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace course_service_test {
namespace {

const QString kCoursesPath = u"/api/Course"_s;

class CourseCatalogue : public testing::Test, public AccountStandIn {
protected:
    std::unique_ptr<CourseService> makeService()
    {
        const RoutingHttpClient::Context routing {session.api, session.region, session.deviceIds, session.clock};
        return std::make_unique<CourseService>(
            CourseService::Context {routing, session.preferences, &session.tokens}, transport());
    }
};

TEST_F(CourseCatalogue, AsksForThePublishedFirstPageAndRetriesAfterAFailure)
{
    backEnd.routeSequence("GET", kCoursesPath,
        {StandInAnswer::json(R"({"error":"busy"})", 503),
            StandInAnswer::json(R"({"items":[{"id":"c1","title":"Домбыра","lessonCount":3,
                "sections":[{"orderIndex":1,"contents":[{"orderIndex":0,"isPublished":true,"contentType":"audio"}]}]},
                "not a course"]})")});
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

TEST_F(CourseCatalogue, FailsWithoutRetriesAndReadsAReplyWithoutItemsAsEmpty)
{
    backEnd.route("GET", kCoursesPath, StandInAnswer::json(R"({"error":"down"})", 500));
    const auto service = makeService();
    EXPECT_THROW(run(service->getCourses(200, 0)), std::runtime_error);
    EXPECT_EQ(backEnd.requests("GET", kCoursesPath).size(), 1u);

    backEnd.route("GET", kCoursesPath, StandInAnswer::json(R"({"data":[]})"));
    EXPECT_TRUE(run(service->getCourses(200, 0)).isEmpty());
}

} // namespace
} // namespace course_service_test
