#pragma once

#include "app/models/courses/course_content.h"

#include <QList>
#include <optional>

// A chapter of a course with its lessons.
struct CourseSection {
    QString title {};
    qint64 orderIndex = 0;
    std::optional<QList<CourseContent>> contents {};

    // Never fails: object elements of "contents" only; no list leaves the contents absent.
    static CourseSection fromJson(const ordered_json &object);

    bool operator==(const CourseSection &) const = default;
};
