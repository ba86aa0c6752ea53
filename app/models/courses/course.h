#pragma once

#include "app/models/courses/course_section.h"

// A course as the back end describes it, as far as the profile opens its lessons.
struct Course {
    QString courseId {};
    QString title {};
    QString thumbnailUrl {};
    QString coverUrl {};
    std::optional<QList<CourseContent>> standaloneContents {};
    std::optional<QList<CourseSection>> sections {};

    // Never fails: a missing or unreadable member keeps its default; lists keep their object elements.
    static Course fromJson(const ordered_json &object);

    bool operator==(const Course &) const = default;
};
