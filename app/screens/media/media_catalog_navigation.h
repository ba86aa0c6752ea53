#pragma once

#include "app/controllers/media/audio_watch_controller.h"
#include "app/controllers/media/video_watch_controller.h"
#include "app/models/courses/course.h"
#include "app/models/media/uploaded_media_item.h"
#include "app/models/recommendations/recommended_course.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <variant>

class Clock;
class Destinations;
class QWidget;
struct LessonPlayerOpening;

// How an upload is opened besides its item: the labels (none: the item's own), deletion and the administrators'
// platform choice.
struct MediaOpenOptions {
    std::optional<QStringList> badges;
    bool canDelete = false;
    WatchDeleteFlow::DeleteAction onDelete;
    bool allowPlatformOverride = false;
};

// Opens media library items in their players: an uploaded audio or video item in its watch screen where it plays
// in the viewer's country (else a note that it is not available), and a media course in the lesson player on its
// first playable lesson or on its course page.
class MediaCatalogNavigation {
public:
    static inline const QString kUnavailable = QStringLiteral("Бұл медиа қазір қолжетімсіз");
    static inline const QString kAudioCourseSource = QStringLiteral("media_catalog_audio");
    static inline const QString kVideoCourseSource = QStringLiteral("media_catalog_video");

    using UploadTarget = std::variant<std::monostate, AudioWatchOpening, VideoWatchOpening>;
    using CourseTracker = std::function<QCoro::Task<>(RecommendedCourse course, QString contentType, QString source)>;

    // The watch screen an upload opens, or nothing when it does not play in the country.
    static UploadTarget uploadTarget(const UploadedMediaItem &item, const std::optional<QString> &countryCode,
        const QString &subtitle, const MediaOpenOptions &options = {});
    // Completes when the opened page is closed (at once when nothing opens).
    static QCoro::Task<> openUpload(QWidget *context, Clock &clock, UploadedMediaItem item,
        std::optional<QString> countryCode, QString subtitle, MediaOpenOptions options = {});

    // The lesson player's opening on the first playable lesson, or none when the course page should open.
    static std::optional<LessonPlayerOpening> lessonOpening(const Course &course, bool showDetails);
    static QCoro::Task<> openCourse(Destinations &pages, Course course, bool showDetails);

    // The media hub's open actions (the hub passes its country, user rights and delete action).
    static QCoro::Task<> openHubUpload(QWidget *context, Clock &clock, UploadedMediaItem item,
        std::optional<QString> countryCode, QString subtitle, QStringList badges, bool canDelete,
        WatchDeleteFlow::DeleteAction onDelete, bool isAdmin);
    // An audio course's card: its course page.
    static QCoro::Task<> openHubCourse(Destinations &pages, Course course, CourseTracker track);
    // A video course's card: straight into its first playable lesson.
    static QCoro::Task<> openHubVideoCourse(Destinations &pages, Course course, CourseTracker track);
};
