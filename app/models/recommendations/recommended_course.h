#pragma once

#include <QString>
#include <optional>

// What the course events and the course ranking read of a course; the courses catalogue converts its records.
struct RecommendedCourse {
    QString courseId {};
    QString title {};
    std::optional<QString> categoryId {};
    std::optional<QString> categoryName {};

    bool operator==(const RecommendedCourse &) const = default;
};
