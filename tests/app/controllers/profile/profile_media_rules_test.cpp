/*
 * Runs the profile media rules on small hand-built values: the progress time text, the playable
 * order of a course's lessons, and the summary and hint drawn from an article's reading metadata.
 * lesson() and memory() build the inputs, so a test states just the fields its rule depends on.
 * The tests share no state.
 */
#include "app/controllers/profile/profile_media_rules.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace ProfileMediaRules;

namespace {

// Without `upload` the lesson has no upload status at all, which counts as playable just as a
// completed upload does.
CourseContent lesson(const char *id, qint64 order, bool published = true, std::optional<QString> upload = {})
{
    CourseContent content;
    content.contentId = QString::fromLatin1(id);
    content.orderIndex = order;
    content.isPublished = published;
    content.uploadStatus = std::move(upload);
    return content;
}

ArticleActionMemory memory(ordered_json metadata)
{
    ArticleActionMemory entry;
    entry.articleId = u"a1"_s;
    entry.action = u"open"_s;
    entry.metadata = std::move(metadata);
    return entry;
}

TEST(ProfileMediaTime, MinutesAndTwoDigitSecondsWithoutHours)
{
    // Negative seconds show as zero, and minutes run past 59 instead of turning into hours: 3725 =
    // 62 × 60 + 5 gives 62:05.
    const struct {
        qint64 seconds;
        QString text;
    } rows[] = {{-5, u"0:00"_s}, {59, u"0:59"_s}, {60, u"1:00"_s}, {65, u"1:05"_s}, {3725, u"62:05"_s}};
    for (const auto &row : rows)
        EXPECT_EQ(formatMediaProgressTime(row.seconds), row.text) << row.seconds;
}

TEST(ProfilePlayableMedia, StandaloneFirstThenSectionsInOrderWithoutUnpublishedOrUnprocessedLessons)
{
    Course course;
    // "hidden" has the lowest orderIndex, so it would head the result if unpublished lessons got
    // in.
    course.standaloneContents = QList<CourseContent> {lesson("s2", 2), lesson("s1", 1), lesson("hidden", 0, false)};
    CourseSection second;
    second.orderIndex = 2;
    second.contents = QList<CourseContent> {lesson("b1", 1), lesson("uploading", 0, true, u"processing"_s)};
    CourseSection first;
    first.orderIndex = 1;
    // The upper-case status must still count as completed.
    first.contents = QList<CourseContent> {lesson("a1", 0, true, u"COMPLETED"_s)};
    course.sections = QList<CourseSection> {second, first};
    QStringList ids;
    const QList<CourseContent> playable = buildPlayableMediaContents(course);
    for (const CourseContent &content : playable)
        ids << content.contentId;
    EXPECT_EQ(ids, (QStringList {u"s1"_s, u"s2"_s, u"a1"_s, u"b1"_s}));
    EXPECT_EQ(indexOfContent(playable, u"a1"_s), 2);
    // An unpublished or unprocessed lesson is not in the list: its entry opens the course detail instead.
    EXPECT_FALSE(indexOfContent(playable, u"hidden"_s));
    EXPECT_FALSE(indexOfContent(playable, u"uploading"_s));
    EXPECT_TRUE(buildPlayableMediaContents(Course {}).isEmpty());
}

TEST(ProfileReadMemory, SummaryAndRemainingTimeHint)
{
    // The hint extends the pace so far: 40% in 120 s makes 300 s in total, so 180 s or 3 min are
    // left. With no time recorded, or nothing left to read, there is no hint. Nine segments read
    // out of five are capped at five.
    const struct {
        const char *name;
        const char *metadata;
        QString summary;
        std::optional<QString> hint;
    } rows[] = {
        {"moreReadThanTotal", R"({"readSegments":9,"totalSegments":5})", u"5 абзацтан 5 абзац оқылды"_s, {}},
        {"partly", R"({"readPercent":40,"readSeconds":120})", u"40% оқылды"_s, u"~3 мин қалды"_s},
        {"finished", R"({"readPercent":100,"readSeconds":120})", u"100% оқылды"_s, {}},
        {"noTime", R"({"readPercent":40,"readSeconds":0})", u"40% оқылды"_s, {}},
        {"nothing", R"({})", u"Оқылды"_s, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const ArticleActionMemory entry = memory(ordered_json::parse(row.metadata));
        EXPECT_EQ(readProgressSummary(entry), row.summary);
        EXPECT_EQ(readProgressHint(entry), row.hint);
    }
}

} // namespace
