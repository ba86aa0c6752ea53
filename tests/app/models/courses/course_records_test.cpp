/*
 * Exercises the readers and writers of the course records: courses with their sections and
 * lessons, play addresses, enrolment replies and comments. JSON text goes in through fromJson, and
 * the tests look at the resulting fields, at derived answers such as isPlayable, and at what
 * toJson gives back. The records differ in strictness: a course turns an odd value of its own into
 * a default or an unset field, while its nested sections and lessons, like the enrolment replies,
 * throw. Comment readers also need a clock to fill a missing creation time.
 */
#include "app/config/api_settings.h"
#include "app/models/courses/content_comment.h"
#include "app/models/courses/content_play_model.h"
#include "app/models/courses/course.h"
#include "app/models/courses/course_comment.h"
#include "app/models/courses/course_values.h"
#include "app/models/courses/enroll_request.h"
#include "app/models/courses/enrollment_status_response.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace course_records_test {
namespace {

// Asks the settings on each call, so the expected addresses follow whatever primary address is
// configured instead of repeating it here.
QString base()
{
    return ApiSettings::current().primaryBaseUrl;
}

Course course(const char *text)
{
    return Course::fromJson(ordered_json::parse(text));
}

TEST(CourseRecordsTest, ACourseReadsAnyValueLeniently)
{
    const QString cover = base() + u"/uploads/courses/thumbnails/abc.png"_s;
    const Course onlyCoverId = course(R"({"coverMediaId":"abc"})");
    EXPECT_EQ(onlyCoverId.thumbnailUrl, cover);
    EXPECT_EQ(onlyCoverId.coverUrl, cover);
    // An explicit coverUrl wins over the id and does not spread to the thumbnail, which stays
    // unset. The reverse does happen: in the next case a lone thumbnail also becomes the cover.
    const Course onlyCoverUrl = course(R"({"coverMediaId":"abc","coverUrl":"https://media.example.org/c.jpg"})");
    EXPECT_FALSE(onlyCoverUrl.thumbnailUrl);
    EXPECT_EQ(onlyCoverUrl.coverUrl, u"https://media.example.org/c.jpg"_s);
    const Course onlyThumbnail = course(R"({"thumbnailUrl":"/img/t.png"})");
    EXPECT_EQ(onlyThumbnail.thumbnailUrl, base() + u"/img/t.png"_s);
    EXPECT_EQ(onlyThumbnail.coverUrl, onlyThumbnail.thumbnailUrl);

    // Absent and unreadable are kept apart: a missing or null count is 0, whereas 17.0, true and
    // negative values leave it unset. Whole numbers written as text, such as "17", are accepted.
    const struct {
        const char *json;
        std::optional<int> studentCount;
    } counts[]
        = {{R"({"studentCount":"17"})", 17}, {R"({"studentCount":17})", 17}, {R"({"studentCount":17.0})", std::nullopt},
            {R"({"studentCount":true})", std::nullopt}, {R"({"studentCount":null})", 0}, {"{}", 0},
            // No count is negative: the card would say "-2 сабақ".
            {R"({"studentCount":-2})", std::nullopt}, {R"({"studentCount":"-2"})", std::nullopt}};
    for (const auto &row : counts)
        EXPECT_EQ(course(row.json).studentCount, row.studentCount) << row.json;
    const Course negative = course(R"({"lessonCount":-2,"reviewCount":-1,"duration":-60})");
    EXPECT_FALSE(negative.lessonCount);
    EXPECT_FALSE(negative.reviewCount);
    EXPECT_FALSE(negative.duration);

    // A numeric id is turned into text and a text rating into a number, but a flag is set by a
    // real true alone: "true" and 1 both read as false. An object given as the level is kept as
    // its compact JSON text, while an object where the sections list belongs leaves the list
    // unset.
    const Course typed = course(R"({"courseId":42,"title":"Күй","isPublished":"true","isLiked":1,)"
                                R"("isFavorited":true,"rating":"4.5","level":{"a":1},"sections":{},)"
                                R"("createdAt":"not a date","createdAtUtc":"2025-03-01T08:00:00Z",)"
                                R"("updatedAtUtc":"2025-03-02T08:00:00Z"})");
    EXPECT_EQ(typed.courseId, u"42"_s);
    EXPECT_FALSE(typed.isPublished);
    EXPECT_FALSE(typed.isLiked);
    EXPECT_TRUE(typed.isFavorited);
    EXPECT_EQ(typed.rating, 4.5);
    EXPECT_EQ(typed.level, uR"({"a":1})"_s);
    EXPECT_FALSE(typed.sections);
    EXPECT_FALSE(typed.createdAt); // the first key present decides, even unreadable
    EXPECT_EQ(typed.updatedAt, QDateTime::fromString(u"2025-03-02T08:00:00Z"_s, Qt::ISODate));
    // QString's == treats null and empty text as equal, so isNull is needed to see that a missing
    // description was not read as "".
    EXPECT_TRUE(typed.description.isNull());
}

TEST(CourseRecordsTest, AWrongSectionOrLessonRefusesTheCourse)
{
    // Leniency ends at the nested records. A section that is a number, an order index given as
    // text, a numeric title, a fractional duration or a text flag throws out of Course::fromJson,
    // so one bad lesson costs the whole course.
    for (const char *json :
        {R"({"sections":[1]})", R"({"sections":[{"orderIndex":"1"}]})", R"({"standaloneContents":[{"title":5}]})",
            R"({"sections":[{"contents":[{"duration":1.5}]}]})", R"({"standaloneContents":[{"isPublished":"true"}]})"})
        EXPECT_THROW(course(json), std::runtime_error) << json;
}

// A course of a thousand lessons, alone or in one section, is read no further than its first 500 of each.
TEST(CourseRecordsTest, ACourseReadsNoMoreThanItsFirstFiveHundredLessonsOfEachList)
{
    ordered_json lessons = ordered_json::array();
    for (int at = 0; at < 1'000; ++at)
        lessons.push_back({{"contentId", "lesson-" + std::to_string(at)}});
    // The braces around "contents" build an array holding one object: the innermost pair is the
    // key and its value, the next level the object, the outermost the array.
    const Course read = Course::fromJson(
        ordered_json {{"courseId", "c"}, {"standaloneContents", lessons}, {"sections", {{{"contents", lessons}}}}});
    // ASSERT rather than EXPECT, because the lines below dereference both optionals and call
    // first(), which would be undefined on an unset or empty list.
    ASSERT_TRUE(read.standaloneContents && read.sections && read.sections->size() == 1);
    EXPECT_EQ(read.standaloneContents->size(), course_values::kMaxListItems);
    EXPECT_EQ(read.sections->first().contents.value_or(QList<CourseContent>()).size(), course_values::kMaxListItems);
    EXPECT_EQ(read.standaloneContents->last().contentId, u"lesson-499"_s);
}

TEST(CourseRecordsTest, ALessonTakesItsDefaultsAndItsProcessingLabel)
{
    // A null duration is passed over in favour of durationSec, giving 90. This differs from a
    // course's createdAt, where an unreadable text under the first key blocks the second one.
    const CourseContent bare = CourseContent::fromJson(ordered_json::parse(R"({"duration":null,"durationSec":90})"));
    EXPECT_EQ(bare.contentType, u"Video"_s);
    EXPECT_TRUE(bare.isPublished);
    EXPECT_EQ(bare.duration, 90);
    // A lesson is never shown lasting "-2 минут".
    EXPECT_FALSE(CourseContent::fromJson(ordered_json::parse(R"({"duration":-120})")).duration);
    EXPECT_FALSE(CourseContent::fromJson(ordered_json::parse(R"({"durationSec":-1})")).duration);

    // Playing and labelling weigh the two statuses differently. With upload "Processing" and vod
    // "COMPLETED" the lesson is playable, yet its label still follows the upload. The vod status
    // supplies the label when there is no upload status, as in the "waiting" row, and a word that
    // is not recognised, such as "queued", is not playable and gets the unknown label.
    const struct {
        std::optional<QString> upload;
        std::optional<QString> vod;
        bool playable;
        QString label;
    } rows[] = {
        {std::nullopt, std::nullopt, true, u"Дайын"_s},
        {u"Processing"_s, u"COMPLETED"_s, true, u"Өңделуде"_s},
        {std::nullopt, u"waiting"_s, false, u"Күтуде"_s},
        {u"Pending"_s, std::nullopt, false, u"Күтуде"_s},
        {u"FAILED"_s, u"failed"_s, false, u"Сәтсіз"_s},
        {u"queued"_s, std::nullopt, false, u"Белгісіз"_s},
    };
    for (const auto &row : rows) {
        const CourseContent lesson {.uploadStatus = row.upload, .vodStatus = row.vod};
        EXPECT_EQ(lesson.isPlayable(), row.playable) << row.label.toStdString();
        EXPECT_EQ(lesson.uploadStatusText(), row.label);
    }
}

TEST(CourseRecordsTest, ACourseWrittenOutReadsBackEqualInTheWrittenOrder)
{
    const Course read = course(R"({"courseId":"c1","title":"Домбыра","description":"","thumbnailUrl":"/t.png",)"
                               R"("coverUrl":"https://media.example.org/c.jpg","isPublished":true,"studentCount":3,)"
                               R"("rating":4.0,"isLiked":true,"requireEnrollmentApproval":true,)"
                               R"("enrollmentEndUtc":"2026-01-01T00:00:00.250Z","sections":[{"sectionId":"s1",)"
                               R"("isPublished":true,"contents":[{"contentId":"l1","durationSec":60,)"
                               R"("isCompleted":false,"vodStatus":"completed"}]}],"standaloneContents":[]})");
    const ordered_json written = read.toJson();
    // Equality after the round trip also covers the quarter second in enrollmentEndUtc and the
    // difference between unset, empty and false values.
    EXPECT_EQ(Course::fromJson(written), read);
    std::vector<std::string> keys;
    for (const auto &[key, value] : written.items())
        keys.push_back(key);
    // ordered_json iterates in insertion order, so comparing the lists fixes both the order and
    // the presence of the keys, including those whose value is null.
    const std::vector<std::string> expected {"courseId", "title", "description", "shortDescription", "thumbnailUrl",
        "coverUrl", "instructorName", "isPublished", "categoryId", "categoryName", "studentCount", "lessonCount",
        "duration", "level", "rating", "reviewCount", "isLiked", "isFavorited", "sections", "standaloneContents",
        "createdAt", "updatedAt", "enrollmentStartUtc", "enrollmentEndUtc", "requireEnrollmentApproval",
        "hasEnrollmentPassword"};
    EXPECT_EQ(keys, expected);
    EXPECT_TRUE(written["shortDescription"].is_null());
    EXPECT_EQ(written["description"], "");
    // The lesson was read from durationSec but is written under duration, the key the reader looks
    // at first.
    EXPECT_EQ(written["sections"][0]["contents"][0]["duration"], 60);
}

TEST(CourseRecordsTest, ThePlayAddressComesFromADirectKeyOrTheFirstAddressFound)
{
    // A direct key is trimmed and, if relative, joined to the base address. A blank one falls
    // through to the search, which does not take "/not/a/url" from a title. Preference beats
    // position in the reply: "playback" is searched before "a", and vodPlayUrl wins over a
    // streamUrl that stands ahead of it.
    const struct {
        const char *name;
        const char *json;
        std::optional<QString> playUrl;
    } rows[] = {
        {"nested", R"({"title":"x","data":{"sources":[{"file":"https://media.example.org/v.m3u8"}]}})",
            u"https://media.example.org/v.m3u8"_s},
        {"relativeDirect", R"({"playUrl":" /media/a.mp4 "})", base() + u"/media/a.mp4"_s},
        {"blankDirectNothingElse", R"({"playUrl":"  ","title":"/not/a/url"})", std::nullopt},
        {"playKeysFirst", R"({"a":"https://one.example.org/x","playback":{"u":"https://two.example.org/y"}})",
            u"https://two.example.org/y"_s},
        {"directKeyOrder", R"({"streamUrl":"https://s.example.org/1","vodPlayUrl":"https://v.example.org/2"})",
            u"https://v.example.org/2"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const ordered_json reply = ordered_json::parse(row.json);
        const ContentPlayModel model = ContentPlayModel::fromJson(reply);
        EXPECT_EQ(model.playUrl, row.playUrl);
        EXPECT_EQ(model.raw, reply);
    }

    // Every level offers the same keys to every pass: the search still ends at once.
    ordered_json deep = ordered_json::object();
    // The number 1 under playUrl is no address, so no level offers an early exit. If each level
    // were entered just twice, 40 levels would already mean about 2^40 visits, and the test would
    // not finish.
    for (int level = 0; level < 40; ++level)
        deep = ordered_json {{"playUrl", 1}, {"sourcePath", deep}};
    EXPECT_FALSE(ContentPlayModel::fromJson(deep).playUrl);
}

TEST(CourseRecordsTest, TheEnrolmentRecordsAreStrictAndWriteWhatTheyHold)
{
    const auto status = [](const char *json) { return EnrollmentStatusResponse::fromJson(ordered_json::parse(json)); };
    EXPECT_EQ(status(R"({"status":"Approved"})").status, EnrollmentStatus::approved);
    // An unknown word reads as pending, while a reply without any status key leaves the status
    // unset. When both keys are present, enrollmentStatus overrides status.
    EXPECT_EQ(status(R"({"status":"cancelled"})").status, EnrollmentStatus::pending);
    EXPECT_EQ(status(R"({"enrollmentStatus":"REJECTED","status":"approved"})").status, EnrollmentStatus::rejected);
    EXPECT_FALSE(status("{}").status);
    EXPECT_TRUE(status(R"({"isEnrolled":null,"hasEnrolled":true})").hasEnrolled);
    // A wrong type or an unreadable date throws here, where a course would merely leave its own
    // field unset.
    for (const char *json : {R"({"enrolledAtUtc":"yesterday"})", R"({"hasAccess":"true"})", R"({"message":5})",
             R"({"reviewedAtUtc":20250101})"})
        EXPECT_THROW(status(json), std::runtime_error) << json;

    const EnrollmentStatusResponse full
        = status(R"({"isEnrolled":true,"hasAccess":true,"status":"rejected","message":"Кейін",)"
                 R"("enrolledAtUtc":"2025-03-01T08:00:00Z"})");
    EXPECT_EQ(EnrollmentStatusResponse::fromJson(full.toJson()), full);

    // An unset password leaves its key out of the request, but an empty one is still sent as "".
    EXPECT_EQ(EnrollRequest {u"c1"_s}.toJson().dump(), R"({"courseId":"c1"})");
    EXPECT_EQ(EnrollRequest({u"c1"_s, u""_s}).toJson().dump(), R"({"courseId":"c1","enrollmentPassword":""})");
}

TEST(CourseRecordsTest, CommentsFillTheirGapsAndTakeNowFromTheClock)
{
    // The fallback time comes from this injected clock, so it can be compared exactly; the system
    // clock could move between reading the comment and checking it.
    FakeClock clock;
    const ContentComment lesson
        = ContentComment::fromJson(ordered_json::parse(R"({"commentId":7,"rating":"4","createdAt":"soon"})"), clock);
    EXPECT_EQ(lesson.commentId, u"7"_s);
    EXPECT_EQ(lesson.userName, u"未知用户"_s);
    EXPECT_EQ(lesson.moderationStatus, u"Approved"_s);
    EXPECT_EQ(lesson.rating, 4);
    EXPECT_EQ(lesson.likeCount, 0);
    EXPECT_FALSE(ContentComment::fromJson(ordered_json::parse(R"({"likeCount":2.5})"), clock).likeCount);
    EXPECT_EQ(lesson.createdAt, clock.nowLocal());
    EXPECT_EQ(ContentComment::fromJson(lesson.toJson(), clock), lesson);
    // Three keys went in and twenty come out: gaps are written as well, not skipped.
    EXPECT_EQ(lesson.toJson().size(), 20u);

    EXPECT_EQ(CourseComment::fromJson(ordered_json::parse(R"({"commentId":3})"), clock).createdAt, clock.nowLocal());
    // A course comment is the stricter kind. It takes the current time only when createdAt is
    // missing, while an unreadable "soon" throws, and so does a text id, whereas the lesson
    // comment above accepts "soon" and a rating of "4".
    for (const char *json : {R"({"createdAt":"soon"})", R"({"commentId":"3"})", R"({"rating":4.5})"})
        EXPECT_THROW(CourseComment::fromJson(ordered_json::parse(json), clock), std::runtime_error) << json;
}

} // namespace
} // namespace course_records_test
