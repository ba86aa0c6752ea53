#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

class VideoSourceResolver;

// The small rules the watch screens' layouts follow: time texts, seek targets, which labels show, the error and
// hint texts and the backdrop picture.
namespace watchLayout {

// MM:SS, or HH:MM:SS from one hour; negative counts as zero.
QString formatVideoDuration(std::chrono::milliseconds duration);
// M:SS, or H:MM:SS from one hour; clamped to 0..365 days.
QString formatAudioDuration(std::chrono::milliseconds duration);
// Position plus offset, not below zero nor past a known length.
std::chrono::milliseconds videoSeekTarget(
    std::chrono::milliseconds position, std::chrono::milliseconds offset, std::chrono::milliseconds duration);
// Whole seconds of a fraction of the length, clamped to it; none when the length is not known.
std::optional<std::chrono::seconds> audioSeekTarget(std::chrono::milliseconds length, double fraction);
// The slider's place: position over length, 0..1, or 0 before the length is known.
double audioSliderValue(std::chrono::milliseconds position, std::chrono::milliseconds length);

// Labels other than the platform now shown.
QStringList visibleVideoBadges(const QStringList &badges, const std::optional<QString> &activePlatform);
QString platformErrorMessage(const std::optional<QString> &activePlatform, const std::optional<QString> &countryCode,
    const std::optional<QString> &playerError);
QString platformPolicyHint(const std::optional<QString> &countryCode);
// The thumbnail address, else the platform's still for the video's link, else none.
std::optional<QString> effectiveThumbnailUrl(const VideoSourceResolver &resolver,
    const std::optional<QString> &thumbnailUrl, const std::optional<QString> &youtubeUrl);

} // namespace watchLayout
