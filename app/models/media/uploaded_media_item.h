#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// One audio or video item of the back end's media library (as opposed to a media course).
struct UploadedMediaItem {
    QString id {};
    // "audio" or "video".
    QString mediaType = QStringLiteral("video");
    QString title {};
    QDateTime uploadedAt {};
    std::optional<QString> topic {};
    std::optional<QString> introduction {};
    std::optional<QString> articleId {};
    std::optional<QString> articleTitle {};
    std::optional<QString> articleSummary {};
    std::optional<QString> articleThumbnailUrl {};
    std::optional<QString> courseId {};
    std::optional<int> mediaCategoryId {};
    std::optional<QString> mediaCategoryName {};
    std::optional<QString> thumbnailUrl {};
    std::optional<QByteArray> thumbnailBytes {};
    std::optional<QString> youtubeUrl {};
    std::optional<QString> tencentUrl {};
    std::optional<QString> fallbackMediaUrl {};
    std::optional<QString> previewUrl {};
    std::optional<QString> previewKind {};
    QStringList platformBadges {};
    std::optional<QString> serverStatus {};
    std::optional<QString> errorMessage {};

    // Some source a player can open, whatever the country.
    bool hasAnyPlayableSource() const;
    bool belongsToCourse() const;

    bool operator==(const UploadedMediaItem &) const = default;
};
