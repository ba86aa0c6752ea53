/*
 * Tests how courses and uploads are recognised as media books and merged into one list. A marker
 * word in the title, category or topic decides whether an entry belongs, lesson types or title
 * words decide whether a course is audio, and contents puts its lessons into playing order.
 * fromCatalog brings this together: it takes courses and uploads, drops what is hidden, unplayable
 * or already covered by a course, and returns summaries with prefixed ids.
 */
#include "app/models/media/media_book_summary.h"
#include "app/services/cyrillic_to_zaze/kz2zaze_service.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace media_book_summary_test {
namespace {

CourseContent lesson(const QString &id, int order, const QString &type, bool published = true)
{
    CourseContent content;
    content.contentId = id;
    content.orderIndex = order;
    content.contentType = type;
    content.isPublished = published;
    return content;
}

TEST(MediaBookSummary, TheMarkerMatchesInEitherScriptWithSeparatorsAndCase)
{
    const struct {
        const char *name;
        std::optional<QString> title;
        std::optional<QString> category;
        std::optional<QString> topic;
        bool matches;
    } rows[] = {
        {"hyphenatedInCapitals", u"Абай: КІТАП-БАЯНЫ"_s, std::nullopt, std::nullopt, true},
        {"inTheCategory", u"Абай"_s, u"Кітапбаян"_s, std::nullopt, true},
        {"inTheTopic", std::nullopt, std::nullopt, u"кітап_баян"_s, true},
        {"zaze", Kz2ZazeService::kz2zaze(u"Кітапбаян"_s), std::nullopt, std::nullopt, true},
        {"otherWordsOnly", u"Кітап туралы"_s, u"Әдебиет"_s, std::nullopt, false},
    };
    // Case, hyphens and underscores inside the marker are ignored, and any one of the three texts
    // is enough. The "zaze" row takes its spelling from the converter itself, so the test follows
    // the conversion rules.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MediaBookSummary::matches(row.title, row.category, row.topic), row.matches);
    }
}

TEST(MediaBookSummary, LessonTypesDecideAudioBeforeTheHintWords)
{
    Course video;
    video.courseId = u"7"_s;
    video.title = u"Видео сабақ"_s;
    CourseSection section;
    section.orderIndex = 1;
    // The audio lesson stands second in the list but first by orderIndex, and its type is
    // recognised despite the padding and the capital.
    section.contents = QList<CourseContent> {lesson(u"b"_s, 2, u"video"_s), lesson(u"a"_s, 1, u" Audio "_s)};
    video.sections = QList<CourseSection> {section};
    EXPECT_TRUE(MediaBookSummary::isAudioCourse(video));

    // The course holds a copy of the section, so the changed section has to be assigned again to
    // take effect.
    section.contents = QList<CourseContent> {lesson(u"b"_s, 2, u"video"_s), lesson(u"a"_s, 1, u"audio"_s, false)};
    video.sections = QList<CourseSection> {section};
    EXPECT_FALSE(MediaBookSummary::isAudioCourse(video)); // the audio lesson is not published

    // Without any lessons the title decides: the word for song makes this one audio, the bare word
    // for book does not.
    Course song;
    song.title = u"Ән кітабы"_s;
    EXPECT_TRUE(MediaBookSummary::isAudioCourse(song));
    song.title = u"Кітап"_s;
    EXPECT_FALSE(MediaBookSummary::isAudioCourse(song));
}

TEST(MediaBookSummary, IdsAndPlayingOrder)
{
    Course course;
    course.courseId = u"12"_s;
    // Standalone lessons come before sections, and an order index counts only within its own
    // group: s2 with 5 still precedes e1 with 1. Sections are sorted by their own index, so the
    // early one moves ahead of the late one.
    course.standaloneContents = QList<CourseContent> {lesson(u"s2"_s, 5, {}), lesson(u"s1"_s, 0, {})};
    CourseSection late;
    late.orderIndex = 2;
    late.contents = QList<CourseContent> {lesson(u"l1"_s, 0, {})};
    CourseSection early;
    early.orderIndex = 1;
    early.contents = QList<CourseContent> {lesson(u"e2"_s, 3, {}), lesson(u"e1"_s, 1, {})};
    course.sections = QList<CourseSection> {late, early};
    QStringList order;
    for (const CourseContent &content : MediaBookSummary::contents(course))
        order += content.contentId;
    EXPECT_EQ(order, (QStringList {u"s1"_s, u"s2"_s, u"e1"_s, u"e2"_s, u"l1"_s}));

    // The prefixes keep a course and an upload with the same raw id apart.
    EXPECT_EQ(MediaBookSummary(course).id(), u"course_12"_s);
    UploadedMediaItem upload;
    upload.id = u"u9"_s;
    upload.mediaType = u"audio"_s;
    EXPECT_EQ(MediaBookSummary(upload).id(), u"upload_u9"_s);
    EXPECT_TRUE(MediaBookSummary(upload).isAudio());
}

UploadedMediaItem summaryUpload(const QString &id, const QString &title)
{
    UploadedMediaItem upload;
    upload.id = id;
    upload.title = title;
    // The address makes the upload playable by default; a test that needs an unplayable one has to
    // reset it.
    upload.youtubeUrl = u"https://youtube.com/watch?v="_s + id;
    return upload;
}

TEST(MediaBookSummary, TheCatalogueListsMarkedCoursesAndPlayableUploadsOnce)
{
    Course marked;
    marked.courseId = u"c1"_s;
    marked.title = u"Абай кітапбаяны"_s;
    marked.isPublished = true;
    CourseContent media = lesson(u"lesson-1"_s, 1, u"video"_s);
    // This file id and the title below are what the uploads "file-9" and "u-title" are later
    // matched against.
    media.mediaFileId = u"file-9"_s;
    media.title = u"Кітапбаян Қара сөздер"_s;
    marked.standaloneContents = QList<CourseContent> {media};
    Course hidden = marked;
    hidden.courseId = u"c2"_s;
    hidden.isPublished = false;

    UploadedMediaItem bare = summaryUpload(u"u-bare"_s, u"Кітапбаян: жалаң"_s);
    bare.youtubeUrl.reset();
    // Copied after the reset, so it has no address either; only its pending server status gets it
    // listed.
    UploadedMediaItem pending = bare;
    pending.id = u"u-pending"_s;
    pending.serverStatus = u"pending"_s;
    UploadedMediaItem ofCourse = summaryUpload(u"u-course"_s, u"Кітапбаян"_s);
    ofCourse.courseId = u"c1"_s;
    UploadedMediaItem replaced = summaryUpload(u"u-one"_s, u"Кітапбаян бірінші"_s);
    UploadedMediaItem replacing = summaryUpload(u"u-one"_s, u"Кітапбаян екінші"_s);

    // Eight uploads leave two entries. "file-9" is the course lesson's own file, "u-title" repeats
    // that lesson's title apart from case and a hyphen, "u-bare" has nothing to play, "u-course"
    // names the listed course c1, and "u-plain" lacks the marker. The two uploads called "u-one"
    // merge, and the later one supplies the title.
    const QList<MediaBookSummary> summaries = MediaBookSummary::fromCatalog({marked, hidden},
        {summaryUpload(u"file-9"_s, u"Кітапбаян сабағы"_s), summaryUpload(u"u-title"_s, u"кітапбаян қара-сөздер"_s),
            bare, pending, ofCourse, replaced, summaryUpload(u"u-plain"_s, u"Ән"_s), replacing});
    QStringList ids;
    for (const MediaBookSummary &summary : summaries)
        ids += summary.id();
    EXPECT_EQ(ids, (QStringList {u"course_c1"_s, u"upload_u-pending"_s, u"upload_u-one"_s}));
    EXPECT_EQ(summaries[2].upload()->title, u"Кітапбаян екінші"_s);
}

} // namespace
} // namespace media_book_summary_test
