/*
 * Reads a learner's enrolment state and carries out the enrolment, both over one CourseApiClient.
 * A request starts with a token, then the headers built from it, then a single send whose status
 * becomes a result or a thrown Kazakh text. Server wording is filtered on the way: the status
 * reply has its message cleaned before the model is built, while a 400 on enrolment only picks one
 * of the fixed texts.
 */
#include "app/services/courses/course_enrollment_service.h"

#include "app/models/courses/enroll_request.h"

#include <QDebug>
#include <QRegularExpression>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

const QString kWrongPassword = u"Тіркелу құпиясөзі қате. Қайталап көріңіз."_s;
const QString kAlreadyEnrolled = u"Сіз бұл курсқа тіркеліп қойғансыз."_s;
const QString kNotStarted = u"Тіркелу әлі басталған жоқ."_s;
const QString kEnded = u"Тіркелу мерзімі аяқталды."_s;
const QString kGenericRefusal = u"Тіркелу сәтсіз аяқталды. Қайталап көріңіз."_s;
const QString kSignInNeeded = u"Жүйеге кіру қажет"_s;

// The pattern is built on first use and shared by later calls. Its ranges also take in kana, CJK
// punctuation and full-width forms, so one full-width comma is enough to match.
const QRegularExpression &cjkPattern()
{
    static const QRegularExpression pattern(
        u"[\\x{3000}-\\x{30FF}\\x{3400}-\\x{4DBF}\\x{4E00}-\\x{9FFF}\\x{F900}-\\x{FAFF}\\x{FF00}-\\x{FFEF}]"_s);
    return pattern;
}

void logEnrollment(const QString &line)
{
    qDebug().noquote() << u"[CourseEnrollment] "_s + line;
}

} // namespace

CourseEnrollmentService::CourseEnrollmentService(
    Context context, std::unique_ptr<HttpClient> transport, std::unique_ptr<UserService> users)
    : m_api(std::move(context), std::move(transport), std::move(users))
{
}

CourseEnrollmentService::~CourseEnrollmentService() = default;

void CourseEnrollmentService::dispose()
{
    m_api.dispose();
}

// A value that is not a string is turned into compact JSON text first, so the number 42 becomes
// "42". One CJK character drops the whole message; nothing is cut out of it.
std::optional<QString> CourseEnrollmentService::sanitizeServerMessage(const ordered_json *value)
{
    if (!value || value->is_null())
        return std::nullopt;
    const QString text = (value->is_string() ? QString::fromStdString(value->get_ref<const std::string &>())
                                             : json::compactText(*value))
                             .trimmed();
    if (text.isEmpty() || text.contains(cjkPattern()))
        return std::nullopt;
    return text;
}

// The first matching group wins, so the order matters: a body with both "password" and "already"
// gives the wrong-password text. Latin markers are sought in the lowered copy and match in any
// case. A body without a marker, an empty one included, gets the generic refusal.
QString CourseEnrollmentService::mapEnrollmentErrorBody(const QByteArray &body)
{
    const QString text = QString::fromUtf8(body);
    const QString lower = text.toLower();
    if (text.contains(u"密码"_s) || text.contains(u"秘密"_s) || lower.contains(u"password"_s))
        return kWrongPassword;
    if (text.contains(u"已经报名"_s) || text.contains(u"已报名"_s) || lower.contains(u"already"_s))
        return kAlreadyEnrolled;
    if (text.contains(u"未开始"_s) || text.contains(u"尚未"_s))
        return kNotStarted;
    if (text.contains(u"结束"_s)) // "已结束" included
        return kEnded;
    return kGenericRefusal;
}

// When neither the user service nor the stored fallback gives a token, the headers are still built
// and the request goes out, leaving the refusal to the server.
QCoro::Task<HttpHeaders> CourseEnrollmentService::requestHeaders()
{
    QCoro::Task<std::optional<QString>> asking = m_api.token(true);
    std::optional<QString> token = co_await std::move(asking);
    QCoro::Task<HttpHeaders> building = m_api.headers("application/json", true, std::move(token));
    HttpHeaders headers = co_await std::move(building);
    co_return headers;
}

QCoro::Task<EnrollmentStatusResponse> CourseEnrollmentService::getEnrollmentStatus(QString courseId)
{
    const std::optional<QUrl> url = m_api.urlWithId(kEnrollmentPath, courseId, u"/status"_s);
    // Stands as the answer when the identifier fits no path segment: no token is asked for, and
    // the 404 branch below turns it into the closed record.
    HttpResponse response = CourseApiClient::notFound();
    if (url) {
        QCoro::Task<HttpHeaders> heading = requestHeaders();
        HttpHeaders headers = co_await std::move(heading);
        QCoro::Task<HttpResponse> sending = m_api.send("GET", url, std::move(headers));
        response = co_await std::move(sending);
    }
    logEnrollment(u"status of %1 answered %2"_s.arg(courseId).arg(response.status));
    if (response.status == 200) {
        std::optional<ordered_json> root = json::parseBody(response);
        if (!root || !root->is_object())
            CourseApiClient::fail(u"Тіркелу күйі дұрыс емес форматта келді"_s);
        // Cleaned inside the JSON, before the model reads it; a rejected message becomes null, and
        // a missing key stays missing.
        if (root->contains("message")) {
            const std::optional<QString> message = sanitizeServerMessage(&(*root)["message"]);
            (*root)["message"] = message ? ordered_json(*message) : ordered_json(nullptr);
        }
        co_return EnrollmentStatusResponse::fromJson(*root);
    }
    if (response.status == 401)
        CourseApiClient::fail(kSignInNeeded);
    if (response.status == 404) {
        EnrollmentStatusResponse closed;
        closed.message = u"Курс табылмады немесе тіркелу ашық емес"_s;
        co_return closed;
    }
    CourseApiClient::fail(u"Тіркелу күйін тексеру сәтсіз (%1)"_s.arg(response.status));
}

QCoro::Task<bool> CourseEnrollmentService::enrollCourse(QString courseId, std::optional<QString> enrollmentPassword)
{
    logEnrollment(
        u"enrolling in %1 %2"_s.arg(courseId, enrollmentPassword ? u"with a password"_s : u"without a password"_s));
    const EnrollRequest request {courseId, std::move(enrollmentPassword)};
    QCoro::Task<HttpHeaders> heading = requestHeaders();
    HttpHeaders headers = co_await std::move(heading);
    QCoro::Task<HttpResponse> sending = m_api.send(
        "POST", m_api.url(kEnrollPath), std::move(headers), QByteArray::fromStdString(json::compact(request.toJson())));
    const HttpResponse response = co_await std::move(sending);
    logEnrollment(u"enrolment in %1 answered %2"_s.arg(courseId).arg(response.status));
    if (response.status == 200 || response.status == 201)
        co_return true;
    // Only a 400 has its body examined; the branches after it go by the status alone.
    if (response.status == 400)
        CourseApiClient::fail(mapEnrollmentErrorBody(response.body));
    if (response.status == 401)
        CourseApiClient::fail(kSignInNeeded);
    if (response.status == 404)
        CourseApiClient::fail(u"Курс табылмады"_s);
    CourseApiClient::fail(u"Тіркелу сәтсіз аяқталды (%1)"_s.arg(response.status));
}
