#pragma once

#include "app/utils/json/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

class Clock;

// A comment on a lesson. Read leniently: every text member takes the value's text form whatever its JSON type,
// and a missing or unreadable creation time is now.
struct ContentComment {
    QString commentId {};
    QString contentId {};
    QString userId {};
    QString userName {};
    std::optional<QString> userAvatar {};
    QString content {};
    std::optional<int> rating {};
    QDateTime createdAt {};
    std::optional<QDateTime> updatedAt {};
    std::optional<int> likeCount {};
    bool isLiked = false;
    std::optional<QString> courseId {};
    std::optional<QString> courseTitle {};
    std::optional<QString> contentTitle {};
    std::optional<QString> instructorId {};
    std::optional<QString> instructorName {};
    QString moderationStatus {};
    std::optional<QString> moderatorNote {};
    std::optional<QDateTime> moderatedAt {};
    bool isQuestion = false;

    static inline const QString kUnknownUserName = QStringLiteral("未知用户");
    static inline const QString kDefaultModerationStatus = QStringLiteral("Approved");

    static ContentComment fromJson(const ordered_json &object, const Clock &clock);
    ordered_json toJson() const;

    bool operator==(const ContentComment &) const = default;
};
