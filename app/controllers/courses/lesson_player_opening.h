#pragma once

#include "app/models/courses/course.h"
#include "app/models/courses/course_content.h"

#include <QList>
#include <QString>
#include <optional>

// The arguments the lesson player opens with, in the order it declares them.
struct LessonPlayerOpening {
    CourseContent content {};
    QString courseTitle {};
    QString courseId {};
    bool isOpen = true;
    bool hasAccess = false;
    QList<CourseContent> contents {};
    // None when the lesson is not in the playlist.
    std::optional<qsizetype> initialIndex {};
    std::optional<QString> thumbnailUrl {};
    std::optional<Course> course {};
};
