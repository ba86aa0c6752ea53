/*
 * Checks enrolling in a course and reading the enrolment status over scripted replies. The cases
 * look at what is sent, what reaches the debug log, and how a refusal or an odd reply becomes a
 * Kazakh text, a cleaned message or a default record. In the tables of replies each row installs
 * its own just before the call, since the rows share a path.
 */
#include "app/services/courses/course_enrollment_service.h"
#include "tests/app/services/courses/course_client_fixture.h"
#include "tests/support/captured_debug_output.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using course_client_fixture::CourseClientFixture;

namespace course_enrollment_service_test {
namespace {

const QString kEnrollPath = u"/api/CourseEnrollment/enroll"_s;
const QString kStatusPath = u"/api/CourseEnrollment/c1/status"_s;
const QString kWrongPassword = u"Тіркелу құпиясөзі қате. Қайталап көріңіз."_s;

using CourseEnrollmentServiceTest = CourseClientFixture;

TEST_F(CourseEnrollmentServiceTest, ThePasswordTravelsOnlyWhenGivenAndIsNeverLogged)
{
    fake.answer("POST", kEnrollPath, FakeHttpAnswer::json("{}", 201));
    const auto service = overFake<CourseEnrollmentService>();
    // No password and an empty one are different: nullopt leaves the field out, while an empty
    // text is sent as an empty field.
    const struct {
        std::optional<QString> password;
        const char *body;
    } rows[] = {
        {std::nullopt, R"({"courseId":"c1"})"},
        {u""_s, R"({"courseId":"c1","enrollmentPassword":""})"},
        {u"құпия-42"_s, R"({"courseId":"c1","enrollmentPassword":"құпия-42"})"},
    };
    const CapturedDebugOutput log;
    for (const auto &row : rows) {
        EXPECT_TRUE(run(service->enrollCourse(u"c1"_s, row.password)));
        const HttpRequest &sent = fake.requests().back();
        EXPECT_EQ(sent.body, QByteArray(row.body));
        EXPECT_EQ(sent.headers.value("Authorization"), "Bearer " + firstToken.toUtf8());
        EXPECT_TRUE(sent.headers.contains("X-Device-ID"));
    }
    EXPECT_TRUE(log.linesContaining(u"құпия-42"_s).isEmpty());
    // Shows that the capture worked: without a line about c1, the absence of the password above
    // would prove nothing.
    EXPECT_FALSE(log.linesContaining(u"c1"_s).isEmpty());
}

TEST_F(CourseEnrollmentServiceTest, RefusalsBecomeKazakhTexts)
{
    // A 400 is sorted by words in its body, in either letter case and not in the error field
    // alone: the row with 已报名 and a hint of password gives the password text, so that test
    // outranks the one for being enrolled already. An empty body gets the general text.
    const struct {
        int status;
        QByteArray body;
        QString outcome;
    } rows[] = {
        {400, R"({"error":"WRONG PASSWORD"})", kWrongPassword},
        {400, R"({"error":"报名已结束"})", u"Тіркелу мерзімі аяқталды."_s},
        {400, "", u"Тіркелу сәтсіз аяқталды. Қайталап көріңіз."_s},
        {400, R"({"error":"已报名","hint":"password"})", kWrongPassword},
        {400, R"({"error":"Already enrolled"})", u"Сіз бұл курсқа тіркеліп қойғансыз."_s},
        {400, R"({"error":"尚未开放"})", u"Тіркелу әлі басталған жоқ."_s},
        {401, "{}", u"Жүйеге кіру қажет"_s},
        {404, "{}", u"Курс табылмады"_s},
        {409, "{}", u"Тіркелу сәтсіз аяқталды (409)"_s},
        {200, "{}", u"ok"_s},
    };
    const auto service = overFake<CourseEnrollmentService>();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.status);
        fake.answer("POST", kEnrollPath, FakeHttpAnswer::json(row.body, row.status));
        EXPECT_EQ(failureOf(service->enrollCourse(u"c1"_s, u"p"_s)), row.outcome);
    }
    EXPECT_EQ(fake.requests("POST", kEnrollPath).size(), std::size(rows)); // a 401 is not repeated
}

TEST_F(CourseEnrollmentServiceTest, TheStatusKeepsOnlyAClearMessageAndA404IsAClosedRecord)
{
    // message is raw JSON put into the reply as it stands, which is why 42 has no quotes; it is
    // still read as text. A message is trimmed, and dropped whole if it is blank or contains a
    // Chinese character, a full-width comma or katakana, even among Kazakh words.
    const struct {
        const char *message;
        std::optional<QString> kept;
    } rows[] = {
        {R"(" Сәлем ")", u"Сәлем"_s},
        {R"("Күте тұрыңыз 中")", std::nullopt},
        {R"("Жоқ，кейін")", std::nullopt},
        {R"("カ")", std::nullopt},
        {R"("   ")", std::nullopt},
        {"42", u"42"_s},
    };
    const auto service = overFake<CourseEnrollmentService>();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.message);
        fake.answer("GET", kStatusPath,
            FakeHttpAnswer::json(
                QByteArray(R"({"isEnrolled":true,"status":"Approved","message":)") + row.message + "}"));
        const EnrollmentStatusResponse status = run(service->getEnrollmentStatus(u"c1"_s));
        EXPECT_EQ(status.message, row.kept);
        EXPECT_TRUE(status.hasEnrolled);
        EXPECT_EQ(status.status, EnrollmentStatus::approved);
    }

    fake.answer("GET", kStatusPath, FakeHttpAnswer::json("{}", 404));
    // A 404 is not thrown as a failure but answered with a record that differs from the default
    // only in its message. The id .. gives the same record, and the last check of the case shows
    // that no request was sent for it.
    EnrollmentStatusResponse closed;
    closed.message = u"Курс табылмады немесе тіркелу ашық емес"_s;
    EXPECT_EQ(run(service->getEnrollmentStatus(u"c1"_s)), closed);
    EXPECT_EQ(run(service->getEnrollmentStatus(u".."_s)), closed);

    // Unlike the 404, these replies are thrown; a malformed date passes on the text of the parse
    // failure.
    const struct {
        FakeHttpAnswer answer;
        QString outcome;
    } failures[] = {
        {FakeHttpAnswer::json("{}", 401), u"Жүйеге кіру қажет"_s},
        {FakeHttpAnswer::json("{}", 503), u"Тіркелу күйін тексеру сәтсіз (503)"_s},
        {FakeHttpAnswer::json("[]"), u"Тіркелу күйі дұрыс емес форматта келді"_s},
        {FakeHttpAnswer::json(R"({"enrolledAtUtc":"кеше"})"), uR"("enrolledAtUtc" is not an ISO-8601 date)"_s},
    };
    for (const auto &row : failures) {
        fake.answer("GET", kStatusPath, row.answer);
        EXPECT_EQ(failureOf(service->getEnrollmentStatus(u"c1"_s)), row.outcome);
    }
    EXPECT_TRUE(fake.requests("GET", u"/api/CourseEnrollment/../status"_s).empty());
}

} // namespace
} // namespace course_enrollment_service_test
