#include "tools/stand_in/stand_in_courses.h"

#include "engine/audio/pcm16_wav_header.h"
#include "tools/stand_in/backend_stand_in.h"
#include "tools/stand_in/stand_in_json.h"

#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using ordered_json = nlohmann::ordered_json;

namespace {

// Two seconds of quiet mono 16 kHz PCM: the lesson's player starts and counts time.
QByteArray quietLessonClip()
{
    constexpr quint32 kRate = 16000;
    constexpr quint32 kBytes = kRate * 2 * 2;
    const auto header = Pcm16WavHeader::make(kBytes, kRate, 1);
    return QByteArray(reinterpret_cast<const char *>(header.data()), qsizetype(header.size()))
        + QByteArray(kBytes, '\0');
}

ordered_json standInLesson()
{
    const std::string words = StandInCourses::kLessonWords.toStdString();
    return {{"contentId", StandInCourses::kLessonId.toStdString()}, {"title", "Абай жолы: бірінші бөлім"},
        {"description", "Романның алғашқы тарауларының баяны."}, {"contentType", "audio"},
        {"contentUrl", "/uploads/media/stand-in-lesson-1.mp3"}, {"orderIndex", 1}, {"isPublished", true},
        {"duration", 2},
        {"textContent",
            "Бала Абай қаладағы медреседен үйге қайтады.\n\n" + words
                + " оны күтіп отыр: әкесі, шешелері, інілері.\n\nЖол ұзақ, дала кең, бала көп нәрсе көреді."}};
}

ordered_json standInCourse()
{
    return {{"courseId", StandInCourses::kCourseId.toStdString()}, {"title", "Абай жолы — кітапбаян"},
        {"description", "Мұхтар Әуезовтің романы туралы қысқа дәрістер."}, {"shortDescription", "Романның қысқа баяны"},
        {"instructorName", "Сервер редакциясы"}, {"isPublished", true}, {"lessonCount", 1},
        {"createdAt", "2026-11-20T08:00:00Z"}, {"standaloneContents", ordered_json::array({standInLesson()})}};
}

} // namespace

void StandInCourses::serve(BackendStandIn &backEnd) const
{
    const QString coursePath = u"/api/Course/"_s + kCourseId;
    backEnd.route("GET", coursePath, StandInAnswer::json(standInJson(standInCourse())));
    backEnd.route("GET", coursePath + u"/comments"_s, StandInAnswer::json("[]"));
    backEnd.route("GET", u"/api/CourseContent/"_s + kLessonId + u"/comments"_s, StandInAnswer::json("[]"));
    backEnd.route("GET", coursePath + u"/contents/"_s + kLessonId + u"/play"_s,
        StandInAnswer::json(R"({"playUrl":"/uploads/media/stand-in-lesson-1.mp3"})"));
    StandInAnswer clip;
    clip.body = quietLessonClip();
    clip.headers.set("Content-Type", "audio/wav");
    clip.acceptRanges = true;
    backEnd.route("GET", u"/uploads/media/stand-in-lesson-1.mp3"_s, std::move(clip));

    // Open to anyone signed in, without a password or approval; the server's answers follow the enrolment.
    auto enrolled = std::make_shared<std::atomic_bool>(false);
    backEnd.routeResponder(
        "GET", u"/api/CourseEnrollment/"_s + kCourseId + u"/status"_s, [enrolled](const StandInRequest &request) {
            if (!request.headers.value("Authorization"))
                return StandInAnswer::json(R"({"message":"Unauthorized"})", 401);
            if (*enrolled) {
                return StandInAnswer::json(R"({"hasEnrolled":true,"hasAccess":true,"status":"approved",)"
                                           R"("canEnroll":false,"isEnrollmentOpen":true})");
            }
            return StandInAnswer::json(
                R"({"hasEnrolled":false,"hasAccess":false,"canEnroll":true,"isEnrollmentOpen":true})");
        });
    backEnd.routeResponder("POST", u"/api/CourseEnrollment/enroll"_s, [enrolled](const StandInRequest &request) {
        const ordered_json body = ordered_json::parse(request.body.toStdString(), nullptr, false);
        if (!body.is_object() || body.value("courseId", "") != kCourseId.toStdString())
            return StandInAnswer::json(R"({"message":"Course not found"})", 404);
        *enrolled = true;
        return StandInAnswer::json(R"({"success":true,"status":"approved"})");
    });
    backEnd.routeResponder("GET", u"/api/Course/my-courses"_s, [enrolled](const StandInRequest &) {
        return StandInAnswer::json(*enrolled ? standInJson(ordered_json::array({standInCourse()})) : QByteArray("[]"));
    });
}
