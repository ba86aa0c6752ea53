#pragma once

#include "app/utils/json/json.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <optional>

// How far the user got in one lesson's or upload's audio or video, as the media progress store keeps it.
struct MediaProgressEntry {
    // 365 days: the bound of both second counts.
    static constexpr qint64 kMaxSeconds = 31536000;

    // A course identifier, or "uploaded-audio" for uploaded audio.
    QString courseId {};
    QString courseTitle {};
    QString contentId {};
    QString contentTitle {};
    // "audio" or "video".
    QString contentType {};
    std::optional<QString> thumbnailUrl {};
    qint64 progressPercent = 0;
    qint64 positionSeconds = 0;
    qint64 durationSeconds = 0;
    QDateTime updatedAtUtc {};
    bool isCompleted = false;

    // The entry's identity: the trimmed course and content identifiers joined by "::".
    QString storageKey() const { return keyOf(courseId, contentId); }
    static QString keyOf(const QString &courseId, const QString &contentId)
    {
        return courseId.trimmed() + QStringLiteral("::") + contentId.trimmed();
    }
    bool isAudio() const { return contentType.trimmed().toLower() == QStringLiteral("audio"); }
    bool isVideo() const { return contentType.trimmed().toLower() == QStringLiteral("video"); }

    // Read leniently; throws std::invalid_argument when "thumbnailUrl" is neither text nor absent (or null).
    static MediaProgressEntry fromJson(const ordered_json &object);
    ordered_json toJson() const;

    bool operator==(const MediaProgressEntry &) const = default;
};
