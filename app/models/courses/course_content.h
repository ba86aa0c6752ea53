#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <optional>

// One lesson of a course. Read strictly: a member of another JSON type than its own refuses the whole lesson.
struct CourseContent {
    QString contentId {};
    QString title {};
    int orderIndex = 0;
    bool isPublished = true; // a lesson is published unless it says otherwise
    // Always set by fromJson ("Video" when the reply has none).
    std::optional<QString> contentType {};
    std::optional<QString> uploadStatus {};
    std::optional<QString> vodStatus {};
    std::optional<QString> videoUrl {};
    std::optional<QString> sectionId {};
    std::optional<QString> description {};
    std::optional<QString> contentUrl {};
    std::optional<QString> thumbnailUrl {};
    std::optional<QString> textContent {};
    std::optional<QString> mediaFileId {};
    // Seconds.
    std::optional<int> duration {};
    std::optional<bool> isCompleted {};

    static inline const QString kDefaultType = QStringLiteral("Video");

    // Throws std::runtime_error for a member of the wrong JSON type.
    static CourseContent fromJson(const ordered_json &object);
    ordered_json toJson() const;

    // Both processing statuses absent, or either of them "completed" in any case.
    bool isPlayable() const;
    // The Kazakh label of the processing state, from uploadStatus, else vodStatus.
    QString uploadStatusText() const;

    bool operator==(const CourseContent &) const = default;
};
