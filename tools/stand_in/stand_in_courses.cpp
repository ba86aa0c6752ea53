/*
 * Answers course, comment and enrolment requests from fixed JSON plus two pieces of state that the
 * routes keep alive. One pair of builders supplies the course object for both the course page and
 * the reader's own list, so their ids agree. Likes go into a shared comment list that the next
 * comment request reads, and enrolling sets a shared flag that the status and own-courses requests
 * read. Each call of serve() starts with fresh comments and no enrolment.
 */
#include "tools/stand_in/stand_in_courses.h"

#include "engine/audio/pcm16_wav_header.h"
#include "tools/stand_in/backend_stand_in.h"
#include "tools/stand_in/stand_in_json.h"

#include <QDateTime>
#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using ordered_json = nlohmann::ordered_json;

namespace {

// Ninety seconds of quiet mono 16 kHz PCM: the lesson's player starts and counts time long enough to look around.
QByteArray quietLessonClip()
{
    constexpr quint32 kRate = 16000;
    // Two bytes a sample for 90 seconds: 16000 * 2 * 90 = 2,880,000 bytes. The header and the zero
    // samples after it both take this number, so they agree; the lesson's "duration" of 90 has to
    // follow a change here.
    constexpr quint32 kBytes = kRate * 2 * 90;
    const auto header = Pcm16WavHeader::make(kBytes, kRate, 1);
    return QByteArray(reinterpret_cast<const char *>(header.data()), qsizetype(header.size()))
        + QByteArray(kBytes, '\0');
}

ordered_json standInLesson()
{
    const std::string words = StandInCourses::kLessonWords.toStdString();
    // The contentUrl is the path that serve() routes the clip under and that the play answer
    // gives, so the three change together.
    return {{"contentId", StandInCourses::kLessonId.toStdString()}, {"title", "Абай жолы: бірінші бөлім"},
        {"description", "Романның алғашқы тарауларының баяны."}, {"contentType", "audio"},
        {"contentUrl", "/uploads/media/stand-in-lesson-1.mp3"}, {"orderIndex", 1}, {"isPublished", true},
        {"duration", 90},
        {"textContent",
            "Бала Абай қаладағы медреседен үйге қайтады.\n\n" + words
                + " оны күтіп отыр: әкесі, шешелері, інілері.\n\nЖол ұзақ, дала кең, бала көп нәрсе көреді."}};
}

ordered_json standInCourse()
{
    // lessonCount has to match the number of entries in standaloneContents. ordered_json::array
    // makes the one-element list explicit, since braces around a single value may be read as that
    // value itself.
    return {{"courseId", StandInCourses::kCourseId.toStdString()}, {"title", "Абай жолы — кітапбаян"},
        {"description", "Мұхтар Әуезовтің романы туралы қысқа дәрістер."}, {"shortDescription", "Романның қысқа баяны"},
        {"instructorName", "Сервер редакциясы"}, {"isPublished", true}, {"lessonCount", 1},
        {"createdAt", "2026-11-20T08:00:00Z"}, {"standaloneContents", ordered_json::array({standInLesson()})}};
}

// The lesson's comments, enough that the tab scrolls; each remembers whether the reader likes it.
struct LessonComments {
    struct Comment {
        std::string id;
        std::string author;
        std::string text;
        // Likes of other readers; list() adds the reader's own, so liking twice still counts once.
        int likes = 0;
        bool liked = false;
    };
    std::vector<Comment> comments;

    LessonComments()
    {
        const char *authors[] = {"Айгүл", "Ерлан", "Дана", "Нұрлан", "Сәуле", "Болат"};
        const char *texts[] = {"Сабаққа рақмет, бәрі түсінікті болды.", "Абайдың балалық шағы қызықты баяндалған.",
            "Келесі бөлімді асыға күтемін.", "Дауысы анық, тыңдауға жеңіл."};
        for (int i = 0; i < 24; ++i)
            comments.push_back({"lesson-comment-" + std::to_string(i + 1), authors[i % 6], texts[i % 4], i % 5});
    }

    QByteArray list() const
    {
        ordered_json items = ordered_json::array();
        for (std::size_t i = 0; i < comments.size(); ++i) {
            const Comment &c = comments[i];
            // A minute, then some hours and days apart: the dates read as "minutes", "hours" and "days ago".
            const int minutesAgo = i == 0 ? 1 : int(i) * 170;
            items.push_back({{"commentId", c.id}, {"contentId", StandInCourses::kLessonId.toStdString()},
                {"userName", c.author}, {"content", c.text}, {"likeCount", c.likes + (c.liked ? 1 : 0)},
                {"isLiked", c.liked},
                {"createdAt",
                    QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo).toString(Qt::ISODate).toStdString()}});
        }
        return standInJson(items);
    }

    // Sets the mark to what the caller passes: serve() binds true to POST and false to DELETE, and
    // the path only has to end in one of the two words. The whole path is compared, so comment 1
    // is not taken for comment 10.
    StandInAnswer like(const QString &path, bool liked)
    {
        for (Comment &c : comments) {
            const QString at = u"/api/Comments/"_s + QString::fromStdString(c.id);
            if (path == at + u"/like"_s || path == at + u"/unlike"_s) {
                c.liked = liked;
                return StandInAnswer::json("{}");
            }
        }
        return StandInAnswer::json(R"({"message":"Comment not found"})", 404);
    }
};

} // namespace

void StandInCourses::serve(BackendStandIn &backEnd) const
{
    const QString coursePath = u"/api/Course/"_s + kCourseId;
    backEnd.route("GET", coursePath, StandInAnswer::json(standInJson(standInCourse())));
    backEnd.route("GET", coursePath + u"/comments"_s, StandInAnswer::json("[]"));
    // Held by the three responders below, which keep it alive after serve() returns.
    auto comments = std::make_shared<LessonComments>();
    backEnd.routeResponder("GET", u"/api/CourseContent/"_s + kLessonId + u"/comments"_s,
        [comments](const StandInRequest &) { return StandInAnswer::json(comments->list()); });
    backEnd.routeUnder("POST", u"/api/Comments"_s,
        [comments](const StandInRequest &request) { return comments->like(request.path, true); });
    backEnd.routeUnder("DELETE", u"/api/Comments"_s,
        [comments](const StandInRequest &request) { return comments->like(request.path, false); });
    backEnd.route("GET", coursePath + u"/contents/"_s + kLessonId + u"/play"_s,
        StandInAnswer::json(R"({"playUrl":"/uploads/media/stand-in-lesson-1.mp3"})"));
    // The bytes are WAV though the path ends in .mp3; the content type names the real format.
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
        // With exceptions off, a body that is no JSON parses to a discarded value, which is no
        // object and so gets the 404.
        const ordered_json body = ordered_json::parse(request.body.toStdString(), nullptr, false);
        if (!body.is_object() || body.value("courseId", "") != kCourseId.toStdString())
            return StandInAnswer::json(R"({"message":"Course not found"})", 404);
        *enrolled = true;
        return StandInAnswer::json(R"({"success":true,"status":"approved"})");
    });
    backEnd.routeResponder("GET", u"/api/Course/my-courses"_s, [enrolled](const StandInRequest &) {
        // Both branches have to be of one type, hence the QByteArray around the literal.
        return StandInAnswer::json(*enrolled ? standInJson(ordered_json::array({standInCourse()})) : QByteArray("[]"));
    });
}
