#pragma once

#include "app/models/courses/course.h"
#include "app/models/media/uploaded_media_item.h"

#include <QList>
#include <QString>
#include <optional>
#include <variant>

// A short audio or video retelling of a book: a media course or an uploaded library item whose title, category
// or topic carries the summary marker. Holds exactly one of the two.
class MediaBookSummary {
public:
    explicit MediaBookSummary(Course course);
    explicit MediaBookSummary(UploadedMediaItem upload);

    const Course *course() const { return std::get_if<Course>(&m_source); }
    const UploadedMediaItem *upload() const { return std::get_if<UploadedMediaItem>(&m_source); }

    // "course_" + the course id, or "upload_" + the upload id.
    QString id() const;
    bool isAudio() const;

    // True when the title, category name or topic (each may be missing) carries the marker in either script.
    static bool matches(const std::optional<QString> &title, const std::optional<QString> &categoryName,
        const std::optional<QString> &topic = std::nullopt);
    // Its lessons' types decide ("audio" before "video"); with neither, the hint words in its texts.
    static bool isAudioCourse(const Course &course);
    // Published lessons in playing order: standalone ones, then each section's.
    static QList<CourseContent> contents(const Course &course);
    // The summaries among the courses and uploads, in order; a later one with the same id takes the earlier's place.
    // Uploads that are a course's lesson media, or that nothing can play and the server knows nothing of, are left out.
    static QList<MediaBookSummary> fromCatalog(const QList<Course> &courses, const QList<UploadedMediaItem> &uploads);

    bool operator==(const MediaBookSummary &) const = default;

private:
    std::variant<Course, UploadedMediaItem> m_source;
};
