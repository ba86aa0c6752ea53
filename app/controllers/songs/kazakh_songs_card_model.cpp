/*
 * Computes the player card's texts and values from a state passed in, without changing it or
 * keeping anything. The total length is settled first, since the slider value, the clamped
 * position and the total text all depend on it. The chip, reasons, lyrics and tag functions are
 * independent of one another and of the progress.
 */
#include "app/controllers/songs/kazakh_songs_card_model.h"

#include "app/controllers/songs/kazakh_songs_player_controller.h"
#include "app/controllers/songs/kazakh_songs_player_texts.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace kazakhSongsCard {
namespace {

constexpr qint64 kMaxSeconds = 36'000;
constexpr std::chrono::milliseconds kNoSongTotal {210'000};

} // namespace

QString formatDuration(std::chrono::milliseconds duration)
{
    const qint64 seconds
        = std::clamp<qint64>(std::chrono::duration_cast<std::chrono::seconds>(duration).count(), 0, kMaxSeconds);
    // The minutes are not split into hours: 3725 s reads "62:05", and the upper limit reads
    // "600:00".
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QChar(u'0')).arg(seconds % 60, 2, 10, QChar(u'0'));
}

Progress progress(const KazakhSongsPlayerState &state)
{
    Progress out;
    out.total = state.duration;
    if (out.total.count() < 1)
        out.total = state.currentSong
            ? std::chrono::milliseconds(std::llround(state.currentSong->durationSec * 1000))
            : kNoSongTotal;
    // The upper bound is raised to zero when the total is negative, since `std::clamp` needs its
    // low bound not to exceed its high one.
    out.position = std::clamp(state.position, std::chrono::milliseconds(0), std::max(out.total, {}));
    // A total below 1 ms gives 0 instead of a division by zero; 45 s of 180 s gives 0.25.
    out.value = out.total.count() < 1
        ? 0
        : std::clamp(double(out.position.count()) / double(out.total.count()), 0.0, 1.0);
    out.elapsedText = formatDuration(state.position);
    out.totalText = formatDuration(out.total);
    return out;
}

SourceChip sourceChip(const KazakhSongsPlayerState &state, bool currentCached)
{
    // The first match wins, so a song playing from the device shows that chip even if it is also
    // saved or another copy is being cached.
    if (state.isPlayingFromDevice)
        return {SourceKind::FromDevice, KazakhSongsTexts::fromDevice, true};
    if (state.currentSong && currentCached)
        return {SourceKind::Saved, KazakhSongsTexts::savedOnDevice, true};
    if (state.isAutoCaching)
        return {SourceKind::Caching, KazakhSongsTexts::autoCaching, false};
    return {SourceKind::CachesWhenDone, KazakhSongsTexts::cachesWhenDone, false};
}

QString reasonsText(const QStringList &reasons)
{
    if (reasons.isEmpty())
        return {};
    return KazakhSongsTexts::recommendation + reasons.mid(0, 2).join(u" • "_s);
}

bool showsLyricsPanel(const KazakhSongsPlayerState &state)
{
    return state.showLyrics && state.currentSong && !state.currentSong->lyrics.value_or(QString()).trimmed().isEmpty();
}

QList<Tag> tags(const KazakhSongsPlayerState &state)
{
    if (!state.currentSong)
        return {};
    const KazakhSongItem &song = *state.currentSong;
    // An empty year stays empty rather than becoming a lone " ж.", so the loop below can drop it.
    const Tag all[] = {{0xe574, song.genre}, {0xe935, song.year.isEmpty() ? QString() : song.year + u" ж."_s},
        {0xe65f, song.style}, {0xe9e4, song.effectiveRhythm()}, {0xe405, song.effectiveInstrument()}};
    QList<Tag> out;
    for (const Tag &tag : all) {
        if (!tag.text.isEmpty())
            out.append(tag);
    }
    return out;
}

} // namespace kazakhSongsCard
