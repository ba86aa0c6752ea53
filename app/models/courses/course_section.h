#pragma once

#include "app/models/courses/course_content.h"

#include <QList>
#include <QString>
#include <optional>

// A section of a course and its lessons; the section's own publication is not what decides a lesson's.
struct CourseSection {
    QString sectionId {};
    QString title {};
    int orderIndex = 0;
    bool isPublished = false;
    std::optional<QList<CourseContent>> contents {};

    static CourseSection fromJson(const ordered_json &object);

    bool operator==(const CourseSection &) const = default;
};
