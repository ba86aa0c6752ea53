#pragma once

#include "app/models/courses/course_section.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// A course of the catalogue, as the search and the course openers read it: identity, texts, artwork, dates and
// its lessons (standalone, then by section).
struct Course {
    QString courseId {};
    QString title {};
    QString description {};
    QString shortDescription {};
    std::optional<QString> thumbnailUrl {};
    std::optional<QString> coverUrl {};
    std::optional<QString> instructorName {};
    std::optional<QString> categoryId {};
    std::optional<QString> categoryName {};
    std::optional<int> lessonCount {};
    std::optional<QDateTime> createdAt {};
    std::optional<QDateTime> updatedAt {};
    std::optional<QList<CourseSection>> sections {};
    std::optional<QList<CourseContent>> standaloneContents {};

    // Reads camelCase, PascalCase and snake_case keys; "id" stands in for "courseId". Oddly typed members take
    // their defaults.
    static Course fromJson(const ordered_json &object);

    bool operator==(const Course &) const = default;
};
