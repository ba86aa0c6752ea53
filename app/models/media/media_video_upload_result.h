#pragma once

#include "app/models/media/uploaded_media_item.h"

#include <QList>
#include <QString>
#include <optional>

// One report of an upload's progress: a stage and its share of the whole.
struct MediaVideoUploadProgress {
    // 0..1.
    double fraction = 0;
    QString stage {};
};

// What the back end says about a stored audio or video upload.
struct MediaVideoUploadResult {
    // The playable address; empty when the answer named none.
    QString url {};
    std::optional<QString> title {};
    std::optional<QString> topic {};
    std::optional<QString> introduction {};
    std::optional<QString> articleId {};
    std::optional<QString> articleTitle {};
    std::optional<QString> articleSummary {};
    std::optional<QString> articleThumbnailUrl {};
    // As the server spells it, else the type that was sent.
    QString mediaType {};
    std::optional<QString> thumbnailUrl {};
    std::optional<QString> previewUrl {};
    QString previewKind {};
    std::optional<QString> youtubeUrl {};
    std::optional<QString> tencentUrl {};
    std::optional<QString> mediaId {};
    std::optional<int> mediaCategoryId {};
    std::optional<QString> mediaCategoryName {};
    // Never read from the answer.
    QList<MediaVideoPlatformResult> platformResults {};
};
