/*
 * Checks how catalogue items become page openings. An upload is turned into a variant holding a
 * video opening, an audio opening, or nothing when it cannot be played. A course goes through
 * coroutines that call a Destinations object, here one that writes the calls down, while the fake
 * clock runs them to their end. The hub's course actions also report to a tracker, whose calls are
 * recorded the same way.
 */
#include "app/controllers/courses/lesson_player_opening.h"
#include "app/controllers/navigation/destinations.h"
#include "app/screens/media/media_catalog_navigation.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace media_catalog_navigation_test {
namespace {

// Records which course page opens.
struct CoursePages : Destinations {
    // One entry for each opened course page, in call order: "detail:" and the course id, or
    // "lesson:" with the content id, a slash and the playlist size.
    QStringList opened;
    // A task that ends at once, for the pages these tests do not examine; opening one of those
    // leaves no entry in the list.
    static QCoro::Task<> nothing() { co_return; }
    QCoro::Task<> openBookReader(BookModel) override { return nothing(); }
    QCoro::Task<> openBookDownload(BookModel) override { return nothing(); }
    QCoro::Task<> openSupportInbox() override { return nothing(); }
    QCoro::Task<> openSupportChat(std::optional<QString>) override { return nothing(); }
    QCoro::Task<> openArticleEditor() override { return nothing(); }
    QCoro::Task<> openBookshelf(BookshelfOpening) override { return nothing(); }
    QCoro::Task<> openArticle(ArticleModel) override { return nothing(); }
    QCoro::Task<> openSpecialArticles(QString, QList<ArticleModel>) override { return nothing(); }
    QCoro::Task<> openAuthorProfile(QString) override { return nothing(); }
    QCoro::Task<> openCourseDetail(QString courseId, std::optional<Course>) override
    {
        opened << u"detail:"_s + courseId;
        return nothing();
    }
    QCoro::Task<> openLessonPlayer(LessonPlayerOpening opening) override
    {
        opened << u"lesson:"_s + opening.content.contentId + u"/"_s + QString::number(opening.contents.size());
        return nothing();
    }
};

// The course and the strings are taken by value, so they are kept in the coroutine frame and do
// not depend on the caller's copies. The pointed-to list must outlive the task.
QCoro::Task<> recordTrack(QStringList *tracked, RecommendedCourse course, QString type, QString source)
{
    *tracked << course.courseId + u' ' + type + u' ' + source;
    co_return;
}

// The lesson "l0" is in both variants and is still processing, so without "l1" the course has a
// lesson but none that plays. That differs from a course with no lessons at all.
Course videoCourse(bool withPlayableLesson)
{
    Course course;
    course.courseId = u"c1"_s;
    course.title = u"Бейне курс"_s;
    CourseContent waiting;
    waiting.contentId = u"l0"_s;
    waiting.uploadStatus = u"processing"_s;
    QList<CourseContent> lessons {waiting};
    if (withPlayableLesson) {
        CourseContent ready;
        ready.contentId = u"l1"_s;
        ready.orderIndex = 1;
        lessons << ready;
    }
    course.standaloneContents = lessons;
    return course;
}

TEST(MediaCatalogNavigationTest, AnUploadOpensOnlyWhereItPlays)
{
    UploadedMediaItem video;
    video.id = u"v1"_s;
    video.title = u"Абай"_s;
    video.youtubeUrl = u"https://www.youtube.com/watch?v=yt1"_s;
    video.platformBadges = {u"YouTube"_s};
    const auto kazakhstan = MediaCatalogNavigation::uploadTarget(video, u"KZ"_s, u"Видео кітапбаян"_s);
    ASSERT_TRUE(std::holds_alternative<VideoWatchOpening>(kazakhstan));
    const auto &opening = std::get<VideoWatchOpening>(kazakhstan);
    EXPECT_EQ(opening.youtubeUrl, video.youtubeUrl);
    EXPECT_EQ(opening.subtitle, u"Видео кітапбаян"_s);
    EXPECT_EQ(opening.badges, QStringList {u"YouTube"_s}); // no badges given: the item's own
    // The same item with another country code gives no opening, so the country alone decides here.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(MediaCatalogNavigation::uploadTarget(video, u"CN"_s, {})));

    MediaOpenOptions noBadges;
    // An empty list that was given differs from no list: it means no badges, while leaving it out
    // falls back to the item's own.
    noBadges.badges = QStringList();
    const auto bare = MediaCatalogNavigation::uploadTarget(video, u"KZ"_s, {}, noBadges);
    EXPECT_TRUE(std::get<VideoWatchOpening>(bare).badges.isEmpty());

    UploadedMediaItem audio;
    audio.id = u"a1"_s;
    audio.mediaType = u"audio"_s;
    // Audio without an address has nothing to play, so there is no opening even in the country
    // where the video was allowed.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(MediaCatalogNavigation::uploadTarget(audio, u"KZ"_s, {})));
    audio.fallbackMediaUrl = u"https://zelmora.kz/uploads/media/a1.mp3"_s;
    const auto listening = MediaCatalogNavigation::uploadTarget(audio, u"KZ"_s, u"Аудио кітапбаян"_s);
    // std::get throws when the variant holds another type, so the kind is checked before the
    // fields are read.
    ASSERT_TRUE(std::holds_alternative<AudioWatchOpening>(listening));
    EXPECT_EQ(std::get<AudioWatchOpening>(listening).audioUrl, *audio.fallbackMediaUrl);
    EXPECT_EQ(std::get<AudioWatchOpening>(listening).mediaId, u"a1"_s);
    // A preview that may not be opened is passed over for the fallback that may, or the screen could not play.
    for (const QString &preview : {u"http://cdn.example/a1.mp3"_s, u"file:///tmp/a1.mp3"_s, u" "_s}) {
        SCOPED_TRACE(preview.toStdString());
        audio.previewUrl = preview;
        EXPECT_EQ(std::get<AudioWatchOpening>(MediaCatalogNavigation::uploadTarget(audio, u"KZ"_s, {})).audioUrl,
            *audio.fallbackMediaUrl);
    }
    // An acceptable preview takes precedence, although the fallback address is still set.
    audio.previewUrl = u"https://zelmora.kz/uploads/media/a1-preview.mp3"_s;
    EXPECT_EQ(std::get<AudioWatchOpening>(MediaCatalogNavigation::uploadTarget(audio, u"KZ"_s, {})).audioUrl,
        *audio.previewUrl);
}

TEST(MediaCatalogNavigationTest, CoursesOpenTheirFirstPlayableLessonOrTheirPage)
{
    FakeClock clock;
    CoursePages pages;
    runTask(clock, MediaCatalogNavigation::openCourse(pages, videoCourse(false), false));
    runTask(clock, MediaCatalogNavigation::openCourse(pages, videoCourse(true), false));
    runTask(clock, MediaCatalogNavigation::openCourse(pages, videoCourse(true), true));
    // The first course has no playable lesson and opens its page. The second opens "l1" with a
    // list of one, because the processing "l0" is left out. The third has the same lessons, but
    // the flag sends it to its page.
    EXPECT_EQ(pages.opened, (QStringList {u"detail:c1"_s, u"lesson:l1/1"_s, u"detail:c1"_s}));
}

TEST(MediaCatalogNavigationTest, TheHubsCourseActionsRecordTheirSource)
{
    FakeClock clock;
    CoursePages pages;
    QStringList tracked;
    QStringList *into = &tracked;
    // The lambda is no coroutine itself; it only forwards to one. The pointer is passed as an
    // argument, so the running task needs nothing from the closure.
    const MediaCatalogNavigation::CourseTracker track = [into](RecommendedCourse course, QString type, QString source) {
        return recordTrack(into, std::move(course), std::move(type), std::move(source));
    };
    runTask(clock, MediaCatalogNavigation::openHubCourse(pages, videoCourse(true), track));
    runTask(clock, MediaCatalogNavigation::openHubVideoCourse(pages, videoCourse(true), track));
    // Gives the clock one more turn before the lists are compared, so a tracking task that ends
    // later than the page opening is still counted.
    runTask(clock, clock.delay(std::chrono::milliseconds(0)));
    EXPECT_EQ(pages.opened, (QStringList {u"detail:c1"_s, u"lesson:l1/1"_s}));
    // Both actions were given the same course and record the same type, so only the source tells
    // them apart.
    EXPECT_EQ(tracked, (QStringList {u"c1 video media_catalog_audio"_s, u"c1 video media_catalog_video"_s}));
}

} // namespace
} // namespace media_catalog_navigation_test
