#pragma once

#include "app/utils/json/json.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

enum class MediaVideoPlatform { Youtube, Tencent };
enum class MediaVideoPublishStatus { Pending, InProgress, Succeeded, Failed };

// How publishing went on one video platform.
struct MediaVideoPlatformResult {
    MediaVideoPlatform platform = MediaVideoPlatform::Youtube;
    MediaVideoPublishStatus status = MediaVideoPublishStatus::Pending;
    std::optional<QString> message {};

    bool operator==(const MediaVideoPlatformResult &) const = default;
};

struct UploadedMediaItem;

// The fields a merge of server state may replace; each one given replaces its field.
struct UploadedMediaItemChanges {
    std::optional<QString> articleId {};
    std::optional<QString> articleSummary {};
    std::optional<QString> articleThumbnailUrl {};
    std::optional<QString> articleTitle {};
    std::optional<QString> topic {};
    std::optional<QString> introduction {};
    std::optional<QString> courseId {};
    std::optional<int> mediaCategoryId {};
    std::optional<QString> mediaCategoryName {};
    std::optional<QString> thumbnailUrl {};
    std::optional<QString> youtubeUrl {};
    std::optional<QString> tencentUrl {};
    std::optional<QString> fallbackMediaUrl {};
    std::optional<QString> previewUrl {};
    std::optional<QString> previewKind {};
    std::optional<QString> serverStatus {};
    std::optional<QString> errorMessage {};
    std::optional<QString> mediaType {};
    std::optional<QString> title {};
    std::optional<QList<MediaVideoPlatformResult>> platformResults {};
};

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
    QList<MediaVideoPlatformResult> platformResults {};
    std::optional<QString> serverStatus {};
    std::optional<QString> errorMessage {};

    // Some source a player can open, whatever the country. Addresses are kept as the server gave them (cleaned);
    // only https ones, or http ones on the regional twin, count as playable.
    bool hasAnyPlayableSource() const;
    bool belongsToCourse() const;
    // Platform results, a processing status or an error message.
    bool hasAnyServerStatus() const;
    // Audio: a preview or the back end's own file. Video: any address, but in China ("CN") only the Tencent
    // address or the back end's own file.
    // The first address of an audio item a player may open: the preview, else the fallback; none when neither.
    std::optional<QString> playableAudioUrl() const;
    bool isPlayableForCountry(const std::optional<QString> &countryCode) const;
    bool shouldAppearForCountry(const std::optional<QString> &countryCode) const;

    // One object of the media list or of an upload reply. Addresses are cleaned onto the site origin; `now` stands
    // in for a missing or unreadable creation time and gives a missing identifier (its microseconds).
    static UploadedMediaItem fromServerJson(
        const ordered_json &object, const QDateTime &now = QDateTime::currentDateTime());
    // The cached form, as the media hub stores its list. Throws nlohmann's type error when "platformResults" or
    // "platformBadges" is present but not a list: the readers treat the whole list as unreadable then.
    static UploadedMediaItem fromJson(const ordered_json &object, const QDateTime &now = QDateTime::currentDateTime());
    ordered_json toJson() const;
    // `id`, `uploadedAt`, `thumbnailBytes` and `platformBadges` are always kept.
    UploadedMediaItem copyWith(const UploadedMediaItemChanges &changes) const;

    // The first usable course identifier under its five spellings: not blank, "0", "null" or made of "0" and "-".
    static std::optional<QString> readCourseId(const ordered_json &object);

    bool operator==(const UploadedMediaItem &) const = default;
};
