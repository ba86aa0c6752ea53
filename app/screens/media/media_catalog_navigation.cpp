/*
 * Decides which page a media item or a course opens and passes it the data it needs. An upload is
 * first turned into an audio opening, a video opening or nothing, and that result selects the page
 * or the notice that it is unavailable. A course goes to the lesson player if it may skip its
 * details and has something playable, else to its detail page. The hub functions are thin entries
 * that fill in options or start tracking before they use these same two paths.
 */
#include "app/screens/media/media_catalog_navigation.h"

#include "app/controllers/courses/lesson_player_opening.h"
#include "app/controllers/navigation/destinations.h"
#include "app/models/media/media_book_summary.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/widgets/kit/snack_bar_host.h"

using namespace Qt::StringLiterals;

namespace {

RecommendedCourse trackedCourse(const Course &course)
{
    return RecommendedCourse {course.courseId, course.title, course.categoryId, course.categoryName};
}

} // namespace

// Opens nothing itself, it only computes the choice. The country test comes first, so an item not
// playable there gives monostate whatever its type; after that "audio" gives the audio opening and
// any other type the video one.
MediaCatalogNavigation::UploadTarget MediaCatalogNavigation::uploadTarget(const UploadedMediaItem &item,
    const std::optional<QString> &countryCode, const QString &subtitle, const MediaOpenOptions &options)
{
    if (!item.isPlayableForCountry(countryCode))
        return std::monostate {};
    // A list given in the options wins even when it is empty; the item's own badges serve only
    // when no list was set.
    const QStringList badges = options.badges.value_or(item.platformBadges);
    if (item.mediaType == u"audio"_s) {
        AudioWatchOpening audio;
        audio.mediaId = item.id;
        audio.title = item.title;
        audio.audioUrl = item.playableAudioUrl().value_or(QString()); // a preview that may not be opened is passed over
        audio.subtitle = subtitle;
        audio.introduction = item.introduction;
        audio.thumbnailUrl = item.thumbnailUrl;
        audio.thumbnailBytes = item.thumbnailBytes;
        audio.badges = badges;
        audio.canDelete = options.canDelete;
        audio.onDelete = options.onDelete;
        return audio;
    }
    VideoWatchOpening video;
    video.title = item.title;
    video.introduction = item.introduction;
    video.subtitle = subtitle;
    video.articleId = item.articleId;
    video.articleTitle = item.articleTitle;
    video.articleSummary = item.articleSummary;
    video.articleThumbnailUrl = item.articleThumbnailUrl;
    video.thumbnailUrl = item.thumbnailUrl;
    video.thumbnailBytes = item.thumbnailBytes;
    video.youtubeUrl = item.youtubeUrl;
    video.tencentUrl = item.tencentUrl;
    video.fallbackUrl = item.fallbackMediaUrl;
    video.badges = badges;
    video.allowPlatformOverride = options.allowPlatformOverride;
    video.canDelete = options.canDelete;
    video.onDelete = options.onDelete;
    return video;
}

QCoro::Task<> MediaCatalogNavigation::openUpload(QWidget *context, Clock &clock, UploadedMediaItem item,
    std::optional<QString> countryCode, QString subtitle, MediaOpenOptions options)
{
    if (!context)
        co_return;
    UploadTarget target = uploadTarget(item, countryCode, subtitle, options);
    if (auto *audio = std::get_if<AudioWatchOpening>(&target)) {
        // The opening is moved into the lambda, which then owns it until the pages object is
        // supplied.
        QCoro::Task<> watching = Destinations::openFrom(
            context, clock, [audio = std::move(*audio)](Destinations &pages) { return pages.openAudioWatch(audio); });
        co_await std::move(watching);
    } else if (auto *video = std::get_if<VideoWatchOpening>(&target)) {
        QCoro::Task<> watching = Destinations::openFrom(
            context, clock, [video = std::move(*video)](Destinations &pages) { return pages.openVideoWatch(video); });
        co_await std::move(watching);
    } else {
        showInfoSnackBar(context, kUnavailable);
    }
}

// Empty when details are wanted or nothing is playable, which sends the caller to the detail page.
// Unplayable entries are dropped first, so index 0 refers to the filtered list: from A
// (unplayable), B and C, the lesson holds B and C and begins at B.
std::optional<LessonPlayerOpening> MediaCatalogNavigation::lessonOpening(const Course &course, bool showDetails)
{
    if (showDetails)
        return std::nullopt;
    QList<CourseContent> playable;
    for (const CourseContent &content : MediaBookSummary::contents(course)) {
        if (content.isPlayable())
            playable << content;
    }
    if (playable.isEmpty())
        return std::nullopt;
    LessonPlayerOpening lesson;
    lesson.content = playable.first();
    lesson.courseTitle = course.title;
    lesson.courseId = course.courseId;
    lesson.contents = playable;
    lesson.initialIndex = 0;
    lesson.thumbnailUrl = course.thumbnailUrl ? course.thumbnailUrl : course.coverUrl;
    lesson.course = course;
    return lesson;
}

QCoro::Task<> MediaCatalogNavigation::openCourse(Destinations &pages, Course course, bool showDetails)
{
    if (std::optional<LessonPlayerOpening> lesson = lessonOpening(course, showDetails)) {
        co_await pages.openLessonPlayer(std::move(*lesson));
        co_return;
    }
    // The id is copied beforehand because the next call moves the course, and the order in which
    // arguments are evaluated is not fixed.
    const QString id = course.courseId;
    co_await pages.openCourseDetail(id, std::move(course));
}

QCoro::Task<> MediaCatalogNavigation::openHubUpload(QWidget *context, Clock &clock, UploadedMediaItem item,
    std::optional<QString> countryCode, QString subtitle, QStringList badges, bool canDelete,
    WatchDeleteFlow::DeleteAction onDelete, bool isAdmin)
{
    MediaOpenOptions options;
    // The badges are always set here, so the item's own platform badges are not used on this path,
    // even for an empty list.
    options.badges = std::move(badges);
    options.canDelete = canDelete;
    options.onDelete = std::move(onDelete);
    options.allowPlatformOverride = isAdmin;
    co_await openUpload(
        context, clock, std::move(item), std::move(countryCode), std::move(subtitle), std::move(options));
}

QCoro::Task<> MediaCatalogNavigation::openHubCourse(Destinations &pages, Course course, CourseTracker track)
{
    if (track) {
        const QString type = MediaBookSummary::isAudioCourse(course) ? u"audio"_s : u"video"_s;
        // Tracking is started but not awaited, so a slow one does not hold up the page. It must
        // come before the course is moved away below.
        GlobalErrorHandler::startGuarded(track(trackedCourse(course), type, kAudioCourseSource));
    }
    // True asks for the details, so this entry leads to the detail page even when the course has
    // playable contents.
    co_await openCourse(pages, std::move(course), true);
}

QCoro::Task<> MediaCatalogNavigation::openHubVideoCourse(Destinations &pages, Course course, CourseTracker track)
{
    if (track)
        GlobalErrorHandler::startGuarded(track(trackedCourse(course), u"video"_s, kVideoCourseSource));
    // False lets the lesson player open directly; the detail page remains for a course with
    // nothing playable.
    co_await openCourse(pages, std::move(course), false);
}
