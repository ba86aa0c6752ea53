#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <optional>

// One lesson of a course as the catalogue lists it: enough to order it, tell published from hidden and playable
// from still processing.
struct CourseContent {
    QString contentId {};
    QString title {};
    int orderIndex = 0;
    bool isPublished = true; // a lesson is published unless it says otherwise
    std::optional<QString> contentType {};
    std::optional<QString> uploadStatus {};
    std::optional<QString> vodStatus {};
    std::optional<QString> videoUrl {};
    std::optional<QString> audioUrl {};

    static CourseContent fromJson(const ordered_json &object);

    // Both processing statuses absent, or either of them "completed" in any case.
    bool isPlayable() const;

    bool operator==(const CourseContent &) const = default;
};
