// libFuzzer target for the course records: courses with their sections and lessons, lesson play information,
// enrolment states and the comments on courses and lessons. The strict readers (a course's sections and lessons,
// enrolment states, course comments) may fail only with std::runtime_error; the lenient ones never fail. Promises:
// every record written as JSON reads back as the same record; a play address found is never blank; only a
// course's published lessons are played.
#include "app/models/courses/content_comment.h"
#include "app/models/courses/content_play_model.h"
#include "app/models/courses/course.h"
#include "app/models/courses/course_comment.h"
#include "app/models/courses/course_content.h"
#include "app/models/courses/course_section.h"
#include "app/models/courses/enrollment_status_response.h"
#include "app/models/media/media_book_summary.h"
#include "app/utils/json/json.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/fake_clock.h"

#include <stdexcept>

namespace {

QString dump(const ordered_json &value)
{
    return QString::fromStdString(json::compact(value));
}

// A record read from the input, written out and read again is the same record; the strict readers may refuse
// the input but never what they wrote themselves. The lenient readers read a count that was missing, and so
// written as null, as 0: their records are compared from their first written form on.
enum class Reader { strict, lenient, lenientWithStrictLists };

template<typename Record, typename Read>
void checkReadsBack(const ordered_json &object, Read read, const char *what, Reader reader)
{
    std::optional<Record> record;
    try {
        record = read(object);
    } catch (const std::runtime_error &) {
        fuzz::check(reader != Reader::lenient, what, QStringLiteral("a lenient reader failed"));
        return;
    }
    const auto readOwn = [&](const ordered_json &written) {
        try {
            return read(written);
        } catch (const std::runtime_error &error) {
            fuzz::fail(what, QString::fromUtf8(error.what()) + u'\n' + dump(written));
        }
    };
    if (reader != Reader::strict)
        record = readOwn(record->toJson());
    const ordered_json written = record->toJson();
    const Record reread = readOwn(written);
    if (reread != *record)
        fuzz::fail(what, dump(written) + QStringLiteral("\n----\n") + dump(reread.toJson()));
}

void checkCourse(const ordered_json &object)
{
    checkReadsBack<Course>(
        object, &Course::fromJson, "a course reads back as the same course", Reader::lenientWithStrictLists);
    std::optional<Course> course;
    try {
        course = Course::fromJson(object);
    } catch (const std::runtime_error &) {
        return;
    }
    const QList<CourseContent> lessons = MediaBookSummary::contents(*course);
    for (const CourseContent &lesson : lessons) {
        fuzz::check(lesson.isPublished, "only published lessons play");
        lesson.isPlayable();
        lesson.uploadStatusText();
    }
    MediaBookSummary::isAudioCourse(*course);
    MediaBookSummary::fromCatalog({*course}, {});
    Course::cleanUrl(course->thumbnailUrl);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initialize();
    // A refused course is logged with its whole JSON: refusals are expected here, and logging them costs the most.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const FakeClock clock;
    const std::optional<ordered_json> root = json::parseBody(QByteArrayView(data, qsizetype(size)));
    if (!root)
        return 0;
    if (root->is_object()) {
        const ContentPlayModel play = ContentPlayModel::fromJson(*root);
        fuzz::check(!play.playUrl || !play.playUrl->trimmed().isEmpty(), "a play address found is not blank");
        fuzz::check(play.raw == *root, "the play model keeps the whole reply");
    }

    const auto records = [&](const ordered_json &object) {
        checkCourse(object);
        checkReadsBack<CourseSection>(
            object, &CourseSection::fromJson, "a section reads back as the same section", Reader::strict);
        checkReadsBack<CourseContent>(
            object, &CourseContent::fromJson, "a lesson reads back as the same lesson", Reader::strict);
        checkReadsBack<EnrollmentStatusResponse>(object, &EnrollmentStatusResponse::fromJson,
            "an enrolment state reads back as the same state", Reader::strict);
        checkReadsBack<CourseComment>(
            object, [](const ordered_json &o) { return CourseComment::fromJson(o, clock); },
            "a course comment reads back as the same comment", Reader::strict);
        checkReadsBack<ContentComment>(
            object, [](const ordered_json &o) { return ContentComment::fromJson(o, clock); },
            "a lesson comment reads back as the same comment", Reader::lenient);
    };
    if (root->is_object()) {
        records(*root);
        for (const char *key : {"items", "data", "courses", "comments"}) {
            const auto list = root->find(key);
            if (list != root->end() && list->is_array())
                for (const ordered_json &item : *list)
                    if (item.is_object())
                        records(item);
        }
    } else if (root->is_array()) {
        for (const ordered_json &item : *root)
            if (item.is_object())
                records(item);
    }
    return 0;
}
