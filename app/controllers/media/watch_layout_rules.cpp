/*
 * Turns playback times, platform names and addresses into what the watch screens show. The
 * functions keep no state, so they may be called in any order and at every repaint. Platform
 * choice and address clean-up are left to the source resolver, and the wording to the shared
 * texts.
 */
#include "app/controllers/media/watch_layout_rules.h"

#include "app/controllers/media/video_source_resolver.h"
#include "app/controllers/media/watch_texts.h"

#include <algorithm>
#include <cmath>

using namespace std::chrono;

namespace watchLayout {

namespace {

QString twoDigits(qint64 value)
{
    return QString::number(value).rightJustified(2, u'0');
}

} // namespace

QString formatVideoDuration(milliseconds duration)
{
    // The cast drops part seconds: 59 999 ms shows 00:59, and 3 661 000 ms shows 01:01:01.
    const qint64 total = std::max<qint64>(0, duration_cast<seconds>(duration).count());
    const qint64 hours = total / 3600;
    const qint64 minutes = (total % 3600) / 60;
    const qint64 secs = total % 60;
    if (hours == 0)
        return twoDigits(minutes) + u':' + twoDigits(secs);
    return twoDigits(hours) + u':' + twoDigits(minutes) + u':' + twoDigits(secs);
}

QString formatAudioDuration(milliseconds duration)
{
    // Minutes stay unpadded below an hour, so 65 000 ms gives 1:05; the upper clamp gives
    // 8760:00:00.
    const qint64 total = std::clamp<qint64>(duration_cast<seconds>(duration).count(), 0, 31'536'000);
    const qint64 hours = total / 3600;
    const qint64 minutes = (total % 3600) / 60;
    const qint64 secs = total % 60;
    if (hours == 0)
        return QString::number(minutes) + u':' + twoDigits(secs);
    return QString::number(hours) + u':' + twoDigits(minutes) + u':' + twoDigits(secs);
}

milliseconds videoSeekTarget(milliseconds position, milliseconds offset, milliseconds duration)
{
    milliseconds target = std::max(milliseconds(0), position + offset);
    // A duration of zero means not yet known, so only the lower bound applies. With 100 s known,
    // 95 s plus 10 s stops at 100 s.
    if (duration > milliseconds(0) && target > duration)
        target = duration;
    return target;
}

std::optional<seconds> audioSeekTarget(milliseconds length, double fraction)
{
    // A length under one second counts as unknown here.
    const qint64 whole = duration_cast<seconds>(length).count();
    if (whole <= 0)
        return std::nullopt;
    // Halves round away from zero: 125 s at 0.5 is 62.5 and becomes 63 s.
    const double wanted = std::round(static_cast<double>(whole) * fraction);
    return seconds(std::clamp<qint64>(static_cast<qint64>(wanted), 0, whole));
}

double audioSliderValue(milliseconds position, milliseconds length)
{
    // Keeps the division below from meeting a zero length.
    if (length < milliseconds(1))
        return 0;
    return std::clamp(static_cast<double>(position.count()) / static_cast<double>(length.count()), 0.0, 1.0);
}

QStringList visibleVideoBadges(const QStringList &badges, const std::optional<QString> &activePlatform)
{
    QStringList shown;
    for (const QString &badge : badges) {
        if (!activePlatform || badge != *activePlatform)
            shown << badge;
    }
    return shown;
}

QString platformErrorMessage(const std::optional<QString> &activePlatform, const std::optional<QString> &countryCode,
    const std::optional<QString> &playerError)
{
    // Before a platform is active, the one preferred for the viewer's country decides the text.
    const QString platform = activePlatform.value_or(VideoSourceResolver::primaryPlatformForViewer(countryCode));
    if (platform == VideoSourceResolver::youtube)
        return WatchTexts::youtubeError;
    if (platform == VideoSourceResolver::tencent)
        return WatchTexts::tencentError;
    // The player's own message is used only for other platforms, and a blank one gives way to the
    // general text.
    const QString own = playerError ? playerError->trimmed() : QString();
    return own.isEmpty() ? WatchTexts::directError : own;
}

QString platformPolicyHint(const std::optional<QString> &countryCode)
{
    return VideoSourceResolver::isChinaIp(countryCode) ? WatchTexts::tencentHint : WatchTexts::youtubeHint;
}

std::optional<QString> effectiveThumbnailUrl(const VideoSourceResolver &resolver,
    const std::optional<QString> &thumbnailUrl, const std::optional<QString> &youtubeUrl)
{
    if (const std::optional<QString> own = resolver.normalizeAssetUrl(thumbnailUrl))
        return own;
    if (const std::optional<QString> link = resolver.normalizeAssetUrl(youtubeUrl))
        return resolver.youtubeThumbnailUrl(*link);
    return std::nullopt;
}

} // namespace watchLayout
