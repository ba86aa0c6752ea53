/*
 * Checks the text a learner sees when a course request fails or the server sends a message of its
 * own. Known failures map to fixed Kazakh sentences, readable Kazakh passes once its wrapping is
 * removed, and other text gives way to a fallback. The first test feeds exceptions to shownText,
 * the second feeds raw server text to serverText together with the fallback to use.
 */
#include "app/controllers/courses/course_failure_text.h"
#include "app/platform/http/http_error.h"
#include "app/utils/errors/user_error.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace course_failure_text_test {
namespace {

// Expected both for an HttpError of the network kind and for a plain runtime_error whose text
// carries the network library's words.
const QString kNoConnection = u"Серверге қосылу мүмкін болмады. Интернет байланысын тексеріңіз."_s;
// Expected for text that is not Kazakh and for Kazakh text that contains a file path.
const QString kFallback = u"Қате пайда болды. Сәлден кейін қайта көріңіз."_s;

// A course screen once showed these as they came: addresses, the network library's words, Chinese and English.
TEST(CourseFailureText, EveryFailureReadsAsKazakhWithoutAnAddress)
{
    const struct {
        const char *name;
        // Held as exception_ptr so that one table can carry HttpError, UserError and runtime_error
        // without slicing them.
        std::exception_ptr error;
        // A repeated prefix is translated once and the status kept: a doubled comment failure
        // ending in 500 gives one Kazakh phrase and 500. A 401 is different and reads as a need to
        // sign in.
        QString shown;
    } rows[] = {
        {"offline",
            std::make_exception_ptr(HttpError(
                HttpError::Kind::Network, u"GET https://api.zelmora.test/api/Course/my-courses: Qt network error 3"_s)),
            kNoConnection},
        {"timeout", std::make_exception_ptr(HttpError(HttpError::Kind::Timeout, u"no answer within 30000 ms"_s)),
            u"Сервер уақытында жауап бермеді. Сәлден кейін қайталап көріңіз."_s},
        {"commentOffline",
            std::make_exception_ptr(std::runtime_error(
                "发表评论失败: POST https://api.zelmora.test/api/ContentComment/x/comments: Qt network error 99")),
            kNoConnection},
        {"guestList", std::make_exception_ptr(std::runtime_error("Failed to get purchased courses: 401")),
            u"Жүйеге кіру қажет"_s},
        {"listStatus", std::make_exception_ptr(std::runtime_error("Failed to get purchased courses: 502")),
            u"Курстар тізімі алынбады: 502"_s},
        {"doubledComment", std::make_exception_ptr(std::runtime_error("发表评论失败: 发表评论失败: 500")),
            u"Пікір қосу сәтсіз: 500"_s},
        {"unlikeComment", std::make_exception_ptr(std::runtime_error("取消点赞失败: 取消点赞失败: 404")),
            u"Ұнатуды алу сәтсіз: 404"_s},
        {"signInFirst", std::make_exception_ptr(std::runtime_error("请先登录")), u"Жүйеге кіру қажет"_s},
        {"favouritePage", std::make_exception_ptr(std::runtime_error("API返回了错误页面，请检查登录状态")),
            u"Сервер қате бет қайтарды. Жүйеге кіру күйін тексеріңіз."_s},
        {"detailNotJson", std::make_exception_ptr(std::runtime_error("Course details API returned non-JSON")),
            u"Сервер жауабы дұрыс емес форматта келді"_s},
        {"kazakhRefusal",
            std::make_exception_ptr(std::runtime_error("Exception: Тіркелу құпиясөзі қате. Қайталап көріңіз.")),
            u"Тіркелу құпиясөзі қате. Қайталап көріңіз."_s},
        {"userError", std::make_exception_ptr(UserError(u"Курс табылмады"_s)), u"Курс табылмады"_s},
        {"serverPath", std::make_exception_ptr(std::runtime_error("Қате: /home/app/Courses/Service.cs line 12")),
            kFallback},
        {"englishLeft", std::make_exception_ptr(std::runtime_error("Object reference not set")), kFallback},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        try {
            // Rethrowing restores the concrete type, which shownText receives through a
            // std::exception reference. A row whose type does not derive from std::exception would
            // escape the catch and fail the test.
            std::rethrow_exception(row.error);
        } catch (const std::exception &error) {
            EXPECT_EQ(courseFailure::shownText(error), row.shown);
        }
    }
}

TEST(CourseFailureText, AServersMessageIsShownOnlyAsTheSanitiserLetsItThrough)
{
    EXPECT_EQ(courseFailure::serverText(u"  Тіркелу 1 қыркүйекте ашылады  "_s, u"жабық"_s),
        u"Тіркелу 1 қыркүйекте ашылады"_s);
    EXPECT_EQ(courseFailure::serverText(u"报名未开始"_s, u"жабық"_s), u"жабық"_s);
    EXPECT_EQ(courseFailure::serverText(u"Enrollment closed"_s, u"жабық"_s), u"жабық"_s);
    // Checks just that the host is gone, leaving open whether the rest is cut or the fallback is
    // used.
    EXPECT_FALSE(courseFailure::serverText(u"Қате: https://10.0.0.7:5001/api/x сервері жауап бермеді"_s, u"жабық"_s)
                     .contains(u"10.0.0.7"_s));
}

} // namespace
} // namespace course_failure_text_test
