#pragma once

#include "app/utils/json/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

class Clock;

// A comment on a course. Read strictly: a member of another JSON type, or a creation time that is not ISO-8601,
// refuses the comment.
struct CourseComment {
    qint64 commentId = 0;
    QString courseId {};
    QString userId {};
    QString userName {};
    std::optional<QString> userAvatar {};
    QString content {};
    std::optional<int> rating {};
    QDateTime createdAt {};

    // A missing creation time is the clock's local now.
    static CourseComment fromJson(const ordered_json &object, const Clock &clock);
    ordered_json toJson() const;

    bool operator==(const CourseComment &) const = default;
};
