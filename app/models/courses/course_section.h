#pragma once

#include "app/models/courses/course_content.h"

#include <QList>
#include <QString>
#include <optional>

// A section of a course and its lessons; the section's own publication is not what decides a lesson's. Read
// strictly, as its lessons are.
struct CourseSection {
    QString sectionId {};
    QString courseId {};
    QString title {};
    std::optional<QString> description {};
    int orderIndex = 0;
    bool isPublished = false;
    std::optional<QList<CourseContent>> contents {};

    // Throws std::runtime_error for a member (or a lesson's member) of the wrong JSON type.
    static CourseSection fromJson(const ordered_json &object);
    ordered_json toJson() const;

    bool operator==(const CourseSection &) const = default;
};
