#pragma once

#include "app/models/read_aloud/zelmora_tts_karaoke_state.h"
#include "app/models/segments/inline_span.h"
#include "app/theme/text_style.h"
#include "app/utils/read_aloud/karaoke_ranges.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>
#include <utility>

// Restyles the spans of the segment being read aloud: the spoken chunk tinted, its spoken words and the active
// word coloured. Stateless; when the chunk cannot be placed in the displayed text the spans come back unchanged.
class TtsKaraokeHighlighter {
public:
    // Turns a chunk text into the script the segment is displayed in (Cyrillic to Zaze), or is empty.
    using TextTransform = std::function<QString(const QString &)>;

    static QList<InlineSpan> applyKaraokeSpans(const QColor &background, const TextStyle &baseStyle, bool isDarkMode,
        const ZelmoraTtsKaraokeState &state, const QList<InlineSpan> &spans, const TextTransform &textTransform = {});
    static QString extractVisibleText(const QList<InlineSpan> &spans);
    static std::optional<KaraokeTextRange> resolveChunkRange(
        const QString &visibleText, const ZelmoraTtsKaraokeState &state, const TextTransform &textTransform = {});
    static KaraokeHighlightBounds computeKaraokeBounds(const QString &text, int start, int end, double progress);

private:
    static QString normalizeString(const QString &text);
    // The normalised text and, for each of its characters, the offset it came from.
    static std::pair<QString, QVector<int>> normalizeWithIndexMap(const QString &text);
    static std::optional<std::pair<int, int>> findChunkInNormalized(
        const QString &haystack, const QString &needle, int from);
    static KaraokeTextRange proportionalFallback(const QString &text, const QStringList &chunks, int k, int a, int b);
    static QList<std::pair<int, int>> extractWordRanges(const QString &text, int start, int end);
    static bool isAlphaNum(QChar c);
    static int firstNonWhitespace(const QString &text);
    static int lastNonWhitespaceExclusive(const QString &text);
};
