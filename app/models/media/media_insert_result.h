#pragma once

#include "app/models/media/uploaded_media_item.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// What the media insert dialog inserts. `video` stands for audio files too; the dialog's media mode tells which.
enum class MediaInsertType { Thumbnail, InlineImage, Video };

// "MediaInsertType." and the value's name.
QString mediaInsertTypeText(MediaInsertType type);

// What the media insert dialog stored on the server, for its caller to turn into its own record.
struct MediaInsertResult {
    MediaInsertType type = MediaInsertType::Thumbnail;
    QString url {};
    QString mediaType = QStringLiteral("video");
    std::optional<QString> title {};
    std::optional<QString> topic {};
    std::optional<QString> introduction {};
    std::optional<QString> articleId {};
    std::optional<QString> articleTitle {};
    std::optional<QString> articleSummary {};
    std::optional<QString> articleThumbnailUrl {};
    std::optional<QString> thumbnailUrl {};
    // The cover that was sent.
    std::optional<QByteArray> thumbnailBytes {};
    std::optional<QString> youtubeUrl {};
    std::optional<QString> tencentUrl {};
    std::optional<QString> mediaId {};
    std::optional<int> mediaCategoryId {};
    std::optional<QString> mediaCategoryName {};
    std::optional<QString> previewUrl {};
    std::optional<QString> previewKind {};
    // The name of the file the user picked (not of a compressed copy).
    std::optional<QString> fileName {};
    QList<MediaVideoPlatformResult> platformResults {};
};
