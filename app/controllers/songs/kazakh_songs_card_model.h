#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>

struct KazakhSongsPlayerState;

// What the player card shows, derived afresh from the tab's state on each draw.
namespace kazakhSongsCard {

// Whole minutes (at least two digits) and seconds of the duration, fractions dropped, between 0 and ten hours.
QString formatDuration(std::chrono::milliseconds duration);

struct Progress {
    std::chrono::milliseconds total {0};
    std::chrono::milliseconds position {0}; // clamped to 0 … total
    double value = 0; // slider, 0 … 1
    QString elapsedText; // of the position itself, not clamped
    QString totalText;
};
// Without a duration from the player: the song's own length, or 210 s with no song.
Progress progress(const KazakhSongsPlayerState &state);

enum class SourceKind { FromDevice, Saved, Caching, CachesWhenDone };
struct SourceChip {
    SourceKind kind;
    QString text;
    bool green;
};
SourceChip sourceChip(const KazakhSongsPlayerState &state, bool currentCached);

// "Ұсыныс: " and the first two reasons; empty without reasons.
QString reasonsText(const QStringList &reasons);
// The lyrics panel shows only while turned on for a song whose lyrics hold text.
bool showsLyricsPanel(const KazakhSongsPlayerState &state);
struct Tag {
    char16_t icon; // a Material Icons code point
    QString text;
};
// The classification tags of the current song, in order, without the empty ones.
QList<Tag> tags(const KazakhSongsPlayerState &state);

} // namespace kazakhSongsCard
