#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <optional>

// One lesson of a course (a video, an audio or a text), as far as the profile plays it.
struct CourseContent {
    QString contentId {};
    QString title {};
    QString contentType {};
    qint64 orderIndex = 0;
    bool isPublished = false;
    std::optional<QString> uploadStatus {};
    std::optional<QString> videoProcessingStatus {};

    // Never fails: a missing or unreadable member keeps its default.
    static CourseContent fromJson(const ordered_json &object);

    // Both processing states absent, or either of them "completed" (any case).
    bool isPlayable() const;

    bool operator==(const CourseContent &) const = default;
};
