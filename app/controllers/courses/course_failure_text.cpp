/*
 * Turns failures and server messages into text a reader of the course pages can be shown.
 * Exceptions are sorted by type first; plain texts have known service phrases replaced by Kazakh
 * ones, and the result ends in serverText(), which lets through only sanitized text with a
 * Cyrillic letter and otherwise gives a fallback. Transport failures and missing sign-ins leave
 * earlier with fixed texts.
 */
#include "app/controllers/courses/course_failure_text.h"

#include "app/config/installed_sanitizers.h"
#include "app/controllers/courses/course_texts.h"
#include "app/platform/http/http_error.h"
#include "app/utils/errors/user_error.h"

#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The services' own texts and what a reader sees for each; a prefix is followed by the answer's status.
const std::vector<std::pair<QString, QString>> &courseFailurePhrases()
{
    // Built once, on the first call. Pairs are applied in this order: 请先登录，或检查权限 stands before
    // 请先登录, because the shorter phrase would otherwise match first and leave the rest
    // untranslated.
    static const std::vector<std::pair<QString, QString>> pairs {
        {u"Failed to get purchased courses: "_s, u"Курстар тізімі алынбады: "_s},
        {u"Purchased courses API returned non-JSON"_s, CourseTexts::badReply},
        {u"Purchased courses reply is not a list"_s, CourseTexts::badReply},
        {u"获取课程详情失败: "_s, u"Курс мәліметі алынбады: "_s},
        {u"Course details API returned non-JSON"_s, CourseTexts::badReply},
        {u"Course details reply is not an object"_s, CourseTexts::badReply},
        {u"Failed to get comments: "_s, u"Пікірлер алынбады: "_s},
        {u"Comments API returned non-JSON"_s, CourseTexts::badReply},
        {u"Comments reply is not a list"_s, CourseTexts::badReply},
        {u"请先登录，或检查权限"_s, CourseTexts::signInNeeded},
        {u"Please login first"_s, CourseTexts::signInNeeded},
        {u"请先登录"_s, CourseTexts::signInNeeded},
        {u"API返回了错误页面，请检查登录状态"_s, CourseTexts::errorPage},
        {u"API returned error page"_s, CourseTexts::errorPage},
        {u"Like failed: "_s, u"Ұнату сәтсіз: "_s},
        {u"取消点赞失败: "_s, u"Ұнатуды алу сәтсіз: "_s},
        {u"收藏失败: "_s, u"Таңдаулыға қосу сәтсіз: "_s},
        {u"取消收藏失败: "_s, u"Таңдаулыдан алу сәтсіз: "_s},
        {u"删除课程失败: "_s, u"Курсты өшіру сәтсіз: "_s},
        {u"获取评论失败: "_s, u"Пікірлер алынбады: "_s},
        {u"发表评论失败: "_s, u"Пікір қосу сәтсіз: "_s},
        {u"点赞失败: "_s, u"Ұнату сәтсіз: "_s},
        {u"the reply is not JSON"_s, CourseTexts::badReply},
        {u"the reply is not a list"_s, CourseTexts::badReply},
        {u"the reply is not an object"_s, CourseTexts::badReply},
        {u"a comment is not an object"_s, CourseTexts::badReply},
    };
    return pairs;
}

bool hasCyrillicLetter(const QString &text)
{
    // One letter is enough. The range U+0400 to U+04FF holds the Kazakh letters too, such as қ
    // (U+049B), and isLetter() leaves out its signs and combining marks.
    for (const QChar c : text) {
        if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF && c.isLetter())
            return true;
    }
    return false;
}

// The comment service puts the request's own failure under its prefix: the transport's words mean no answer.
bool isTransportText(const QString &text)
{
    return text.contains(u"Qt network error"_s) || text.contains(u"no answer within"_s);
}

} // namespace

namespace courseFailure {

QString shownText(const std::exception &error)
{
    // The transport's own wording is never used here: the reader learns only whether the request
    // timed out or had no connection.
    if (const auto *transport = dynamic_cast<const HttpError *>(&error))
        return transport->isTimeout() ? CourseTexts::timedOut : CourseTexts::noConnection;
    if (const auto *user = dynamic_cast<const UserError *>(&error))
        return shownText(user->message());
    return shownText(QString::fromUtf8(error.what()));
}

QString shownText(const QString &text)
{
    if (isTransportText(text))
        return text.contains(u"no answer within"_s) ? CourseTexts::timedOut : CourseTexts::noConnection;
    QString shown = text;
    shown.remove(u"Exception: "_s);
    for (const auto &[foreign, kazakh] : courseFailurePhrases()) {
        // The comment service may say its prefix twice; the reader reads it once.
        while (shown.contains(foreign + foreign))
            shown.replace(foreign + foreign, foreign);
        // The rest of the text stays, so "Like failed: 500" becomes "Ұнату сәтсіз: 500". With 401
        // at the end, the same text is replaced below by the sign-in request.
        shown.replace(foreign, kazakh);
    }
    // An answer that asks for a sign-in says so, whatever it was asked for.
    if (shown.endsWith(u": 401"_s))
        return CourseTexts::signInNeeded;
    return serverText(shown, DiagnosticTexts::errorFallback);
}

QString serverText(const QString &text, const QString &fallback)
{
    // Sanitized before the letter check, so the check judges what would really be shown. An
    // English-only message gives the fallback.
    const QString shown = sanitizeUserVisibleError(text.trimmed(), fallback);
    return hasCyrillicLetter(shown) ? shown : fallback;
}

} // namespace courseFailure
