#pragma once

#include "app/models/courses/course_section.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// A course of the catalogue: identity, texts, artwork, counters, the reader's like and favourite, its lessons
// (standalone, then by section) and its enrolment window. Read leniently: scalar members of any JSON type are
// converted or left missing; only a section or lesson of the wrong shape refuses the course.
struct Course {
    QString courseId {};
    QString title {};
    // A null text when the reply has none.
    QString description {};
    QString shortDescription {};
    std::optional<QString> thumbnailUrl {};
    std::optional<QString> coverUrl {};
    std::optional<QString> instructorName {};
    bool isPublished = false;
    std::optional<QString> categoryId {};
    std::optional<QString> categoryName {};
    std::optional<int> studentCount {};
    std::optional<int> lessonCount {};
    // Minutes.
    std::optional<int> duration {};
    std::optional<QString> level {};
    std::optional<double> rating {};
    std::optional<int> reviewCount {};
    bool isLiked = false;
    bool isFavorited = false;
    std::optional<QList<CourseSection>> sections {};
    std::optional<QList<CourseContent>> standaloneContents {};
    std::optional<QDateTime> createdAt {};
    std::optional<QDateTime> updatedAt {};
    std::optional<QDateTime> enrollmentStartUtc {};
    std::optional<QDateTime> enrollmentEndUtc {};
    bool requireEnrollmentApproval = false;
    bool hasEnrollmentPassword = false;

    static inline const QString kCoverPathPrefix = QStringLiteral("/uploads/courses/thumbnails/");

    // Throws std::runtime_error (after logging the course) when a section or lesson has a member of the wrong
    // JSON type.
    static Course fromJson(const ordered_json &object);
    // Every member, absent ones as null; fromJson reads it back.
    ordered_json toJson() const;

    // A server-given course or media address made safe and absolute on the primary base; none stays none.
    static std::optional<QString> cleanUrl(const std::optional<QString> &url);

    bool operator==(const Course &) const = default;
};
