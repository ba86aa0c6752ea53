#include "app/services/courses/course_service.h"
#include "tests/support/account_stand_in.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class CourseServiceTest : public testing::Test, public AccountStandIn {
protected:
    CourseServiceTest() { storeTokens(token({{"sub", "7"}})); }

    std::unique_ptr<CourseService> makeService()
    {
        const RoutingHttpClient::Context routing {session.api, session.region, session.deviceIds, session.clock};
        return std::make_unique<CourseService>(
            CourseService::Context {routing, session.preferences, &session.tokens}, transport());
    }
};

TEST_F(CourseServiceTest, ACourseIsReadWithItsSectionsAndAMissingOneIsNone)
{
    backEnd.route("GET", u"/api/Course/c1"_s,
        StandInAnswer::json(R"({"data":{"id":"c1","title":"Домбыра","coverUrl":"https://x.kz/c.jpg",)"
                            R"("standaloneContents":[{"contentId":"l1","orderIndex":2,"isPublished":true}],)"
                            R"("sections":[{"orderIndex":1,"contents":[{"contentId":"l2","isPublished":false,)"
                            R"("uploadStatus":"Completed"}]}]}})"));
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
    backEnd.route("GET", u"/api/Course/broken"_s, StandInAnswer::json("{}", 500));
    EXPECT_THROW(run(service->getCourseById(u"broken"_s)), std::runtime_error);
    // An identifier that would climb out of the path is refused before anything is sent.
    EXPECT_THROW(run(service->getCourseById(u".."_s)), std::runtime_error);
    EXPECT_TRUE(backEnd.requests("GET", u"/api/Course/.."_s).empty());
}

} // namespace
