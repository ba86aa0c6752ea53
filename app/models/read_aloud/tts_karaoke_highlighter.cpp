/*
 * Finds the spoken chunk inside the displayed text, estimates the active word from the playback
 * progress and cuts the spans at those borders to colour the pieces. The chunk is located on
 * normalised text, letters and digits in lower case, and an index map leads back to displayed
 * offsets. If matching fails, the place is estimated from the chunk lengths. All ranges are
 * half-open offsets into the text from extractVisibleText, so the later walk over the spans must
 * count characters in the same way.
 */
#include "app/models/read_aloud/tts_karaoke_highlighter.h"

#include "app/utils/read_aloud/karaoke_palette.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Decides where words are split. The zero-width space U+200B separates words here, although
// normalising drops it as an invisible mark.
bool isKaraokeWhitespace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\t' || u == u'\n' || u == u'\r' || u == u' ' || u == 0x00A0 || u == 0x200B;
}

bool isBidiMark(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x200B && u <= 0x200F) || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0xFEFF;
}

// Normalising removes punctuation, so a matched range is widened over these marks afterwards. The
// straight quotes stand in both lists because they can open or close.
const QString &openingMarks()
{
    static const QString marks = u"«\"'“‘([{"_s;
    return marks;
}

const QString &closingMarks()
{
    static const QString marks = u".,!?;:…»\"'”’)]}—–-"_s;
    return marks;
}

// Weights stand for speaking time relative to one letter: a sentence end counts as 2.8 letters and
// a comma or dash as 2, for the pause they cause.
double characterWeight(QChar c, bool wordCharacter)
{
    if (wordCharacter)
        return 1.0;
    const char16_t u = c.unicode();
    if (u == u'.' || u == u'!' || u == u'?' || u == u'…')
        return 2.8;
    if (u == u',' || u == u':' || u == u';' || u == u'–' || u == u'—')
        return 2.0;
    return 0.35;
}

// Carries the absolute text offset across the span tree. One instance serves one pass, with the
// spans given in reading order, since each text moves the counter on.
struct KaraokeCut {
    KaraokeHighlightBounds bounds;
    KaraokePalette palette;
    bool synthesizing = false;
    QList<int> cuts;
    int counter = 0;

    // Styles a whole piece by its first offset. That works because pieces are cut at every border,
    // so none straddles two zones. While synthesizing, the whole chunk looks the same and the word
    // range is ignored.
    TextStyle styleAt(int offset, const TextStyle &effective) const
    {
        if (offset < bounds.chunkStart || offset >= bounds.chunkEnd)
            return effective;
        TextStyle style = effective;
        if (synthesizing) {
            style.backgroundColor = palette.chunkBackground;
            style.color = palette.spokenText;
        } else if (offset < bounds.wordStart) {
            style.color = palette.spokenText;
            style.backgroundColor = palette.spokenBackground;
        } else if (offset >= bounds.wordEnd) {
            style.backgroundColor = palette.chunkBackground;
        } else {
            style.color = palette.wordText;
            style.backgroundColor = palette.wordBackground;
            style.decoration = TextStyle::Decorations(TextStyle::Decoration::Underline);
            style.decorationColor = palette.wordUnderline;
            style.decorationThickness = 1.6;
        }
        return style;
    }

    InlineSpan transform(const InlineSpan &span, const TextStyle &inherited)
    {
        // Embedded content does not move the counter, so the offsets hold only if the visible text
        // has no characters for it.
        if (span.isEmbedded())
            return span;
        // Pieces get the fully inherited style, so that the karaoke colours replace only some
        // attributes and the rest of the look survives.
        const TextStyle effective = span.style ? span.style->inheritFrom(inherited) : inherited;
        QList<InlineSpan> results;
        if (!span.text.isEmpty()) {
            const int from = counter;
            const int to = counter + int(span.text.size());
            counter = to;
            // A text at 10 to 20 with the active word at 13 to 16 inside the chunk gets the points
            // 13, 16 and 20, giving the pieces 10-13, 13-16 and 16-20.
            if (from < bounds.chunkEnd && to > bounds.chunkStart) {
                int pieceStart = from;
                QList<int> points;
                for (int cut : cuts)
                    if (cut > from && cut < to)
                        points.append(cut);
                points.append(to);
                for (int point : points) {
                    if (point > pieceStart)
                        results.append(InlineSpan::plain(
                            span.text.mid(pieceStart - from, point - pieceStart), styleAt(pieceStart, effective)));
                    pieceStart = point;
                }
            } else if (span.children.isEmpty()) {
                return span;
            } else {
                // The span's own text comes before its children in the visible text, so it goes
                // first in the group.
                results.append(InlineSpan::plain(span.text, span.style));
            }
        }
        for (const InlineSpan &child : span.children)
            results.append(transform(child, effective));
        // A leaf that yields one piece needs no group around it; the piece already holds the
        // effective style.
        if (results.size() == 1 && span.children.isEmpty())
            return results.first();
        return InlineSpan::group(results, span.style);
    }
};

} // namespace

QList<InlineSpan> TtsKaraokeHighlighter::applyKaraokeSpans(const QColor &background, const TextStyle &baseStyle,
    bool isDarkMode, const ZelmoraTtsKaraokeState &state, const QList<InlineSpan> &spans,
    const TextTransform &textTransform)
{
    const QString visible = extractVisibleText(spans);
    const std::optional<KaraokeTextRange> range = resolveChunkRange(visible, state, textTransform);
    if (!range || range->start >= range->end)
        return spans;
    KaraokeCut cut;
    cut.bounds = computeKaraokeBounds(visible, range->start, range->end, state.progress);
    cut.palette = KaraokePalette::forTheme(background, isDarkMode, state.isSynthesizing);
    cut.synthesizing = state.isSynthesizing;
    cut.cuts = {cut.bounds.chunkStart, cut.bounds.wordStart, cut.bounds.wordEnd, cut.bounds.chunkEnd};
    // The transform walks the cuts from left to right, so they must ascend. Equal borders, as when
    // the word starts the chunk, collapse into one.
    std::sort(cut.cuts.begin(), cut.cuts.end());
    cut.cuts.erase(std::unique(cut.cuts.begin(), cut.cuts.end()), cut.cuts.end());
    QList<InlineSpan> out;
    out.reserve(spans.size());
    for (const InlineSpan &span : spans)
        out.append(cut.transform(span, baseStyle));
    return out;
}

QString TtsKaraokeHighlighter::extractVisibleText(const QList<InlineSpan> &spans)
{
    return spanText(spans);
}

std::optional<KaraokeTextRange> TtsKaraokeHighlighter::resolveChunkRange(
    const QString &visibleText, const ZelmoraTtsKaraokeState &state, const TextTransform &textTransform)
{
    const int a = firstNonWhitespace(visibleText);
    if (a < 0)
        return std::nullopt;
    const int b = lastNonWhitespaceExclusive(visibleText);
    // A segment spoken as one chunk needs no matching: all of its text between the outer blanks is
    // the range.
    if (state.chunkCount <= 1 || state.chunks.size() < 2)
        return KaraokeTextRange {a, b};
    const int k = std::clamp(state.chunkIndex, 0, int(state.chunks.size()) - 1);
    const auto [normalized, indexMap] = normalizeWithIndexMap(visibleText);
    if (normalized.isEmpty())
        return KaraokeTextRange {a, b};

    int cursor = 0;
    std::optional<KaraokeTextRange> found;
    // Earlier chunks are searched too, to move the cursor past them. With the chunks "Yes." and
    // "Yes." in "Yes. Yes.", the first matches 0 to 3 of "yesyes" and the second 3 to 6, the later
    // occurrence. A chunk that is not found leaves the cursor where it was.
    for (int i = 0; i <= k; ++i) {
        const QString chunk = textTransform ? textTransform(state.chunks.at(i)) : state.chunks.at(i);
        const std::optional<std::pair<int, int>> match
            = findChunkInNormalized(normalized, normalizeString(chunk), cursor);
        if (!match)
            continue;
        cursor = match->second;
        if (i == k) {
            int start = indexMap.at(match->first);
            // The end comes from the last matched character plus one. Mapping the exclusive end
            // itself could read past the map, or swallow the punctuation before the next chunk.
            int end = indexMap.at(match->second - 1) + 1;
            while (start > 0 && openingMarks().contains(visibleText.at(start - 1)))
                --start;
            while (end < visibleText.size() && closingMarks().contains(visibleText.at(end)))
                ++end;
            found = KaraokeTextRange {start, end};
        }
    }
    if (!found || found->start >= found->end)
        return proportionalFallback(visibleText, state.chunks, k, a, b);
    return found;
}

KaraokeHighlightBounds TtsKaraokeHighlighter::computeKaraokeBounds(
    const QString &text, int start, int end, double progress)
{
    const int length = int(text.size());
    // The end is clamped against the clamped start, so reversed or oversized input gives an empty
    // or shortened range and no bad index.
    const int chunkStart = std::clamp(start, 0, length);
    const int chunkEnd = std::clamp(end, chunkStart, length);
    KaraokeHighlightBounds bounds {chunkStart, chunkEnd, chunkStart, chunkEnd};
    const QList<std::pair<int, int>> words = extractWordRanges(text, chunkStart, chunkEnd);
    if (words.isEmpty())
        return bounds;

    // NaN is replaced first because clamp would let it through.
    const double p = std::clamp(std::isnan(progress) ? 0.0 : progress, 0.0, 1.0);
    // The last word is the default, so it is active from 0.995 on and also if rounding keeps the
    // running sum below the target.
    int active = int(words.size()) - 1;
    if (p <= 0.0) {
        active = 0;
    } else if (p < 0.995) {
        QList<double> weights;
        double total = 0;
        for (int w = 0; w < words.size(); ++w) {
            double weight = 0;
            for (int i = words[w].first; i < words[w].second; ++i)
                weight += characterWeight(text.at(i), isAlphaNum(text.at(i)));
            const int gapEnd = w + 1 < words.size() ? words[w + 1].first : chunkEnd;
            for (int i = words[w].second; i < gapEnd; ++i)
                if (isKaraokeWhitespace(text.at(i)))
                    weight += 0.25;
            weight = std::max(weight, 1.0);
            weights.append(weight);
            total += weight;
        }
        // For "Hi, you" the weights are 4.25 (two letters, a comma and the blank) and 3, in total
        // 7.25. Progress 0.5 gives the target 3.625 and picks "Hi,"; 0.6 gives 4.35 and picks
        // "you".
        const double target = p * total;
        double running = 0;
        for (int w = 0; w < weights.size(); ++w) {
            running += weights[w];
            if (running >= target) {
                active = w;
                break;
            }
        }
    }
    bounds.wordStart = words[active].first;
    bounds.wordEnd = words[active].second;
    return bounds;
}

// Must keep the same characters as normalizeWithIndexMap, or chunks would no longer match the
// displayed text.
QString TtsKaraokeHighlighter::normalizeString(const QString &text)
{
    QString stripped;
    stripped.reserve(text.size());
    for (QChar c : text)
        if (!isBidiMark(c))
            stripped.append(c);
    const QString lower = stripped.toLower();
    QString out;
    out.reserve(lower.size());
    for (QChar c : lower)
        if (isAlphaNum(c))
            out.append(c);
    return out;
}

// "Hi, you" becomes "hiyou" with the map 0, 1, 4, 5, 6. A match at 2 to 5 thus leads back to the
// offsets 4 to 7.
std::pair<QString, QVector<int>> TtsKaraokeHighlighter::normalizeWithIndexMap(const QString &text)
{
    const QString lower = text.toLower();
    const bool sameLength = lower.size() == text.size();
    QString normalized;
    QVector<int> indexMap;
    normalized.reserve(text.size());
    indexMap.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        // Lower-casing may change the length (a few letters expand); then each letter is lowered alone.
        const QChar c = sameLength ? lower.at(i) : QString(text.at(i)).toLower().at(0);
        // A byte-order mark lies in a letter block but is dropped from chunks, so it is dropped here too.
        if (!isBidiMark(c) && isAlphaNum(c)) {
            normalized.append(c);
            indexMap.append(i);
        }
    }
    return {normalized, indexMap};
}

// Tries an exact match from the cursor, then the chunk's head and tail for text that differs in
// the middle, and last an exact match from the beginning. That last step can return a place before
// the cursor.
std::optional<std::pair<int, int>> TtsKaraokeHighlighter::findChunkInNormalized(
    const QString &haystack, const QString &needle, int from)
{
    const int length = int(needle.size());
    const int size = int(haystack.size());
    if (needle.isEmpty() || from >= size)
        return std::nullopt;
    const int exact = int(haystack.indexOf(needle, from));
    if (exact >= 0)
        return std::pair {exact, exact + length};

    // The head and tail are a third of the chunk long, within 4 to 12 characters, and must not
    // overlap: 30 characters give 10, while a chunk of 7 would need 8 and skips this step.
    const int d = std::min(std::max(length / 3, 4), 12);
    if (length >= 2 * d) {
        const int e = int(haystack.indexOf(QStringView(needle).left(d), from));
        if (e >= 0) {
            // The tail may lie about 24 characters off its expected place. For a chunk of 60 found
            // at 100, the search starts at 136 and accepts a tail starting up to 184. Without one,
            // the chunk's own length sets the end.
            const int limit = std::min(size, e + length + 24);
            const int tailFrom = std::max(e + d, e + length - 24);
            if (tailFrom < limit) {
                const int f = int(haystack.indexOf(QStringView(needle).right(d), tailFrom));
                if (f >= 0 && f <= limit)
                    return std::pair {e, f + d};
            }
            return std::pair {e, std::min(size, e + length)};
        }
    }
    if (from >= 1) {
        const int again = int(haystack.indexOf(needle, 0));
        if (again >= 0)
            return std::pair {again, again + length};
    }
    return std::nullopt;
}

// Needs k to be a valid index into chunks. With chunks of 10, 30 and 60 characters over a span of
// 200, the second covers 20 to 80 from a. An empty chunk counts as 1, which keeps the total above
// zero.
KaraokeTextRange TtsKaraokeHighlighter::proportionalFallback(
    const QString &text, const QStringList &chunks, int k, int a, int b)
{
    double total = 0;
    double before = 0;
    for (int i = 0; i < chunks.size(); ++i) {
        const double weight = std::max<qsizetype>(chunks.at(i).size(), 1);
        total += weight;
        if (i < k)
            before += weight;
    }
    const double ownWeight = std::max<qsizetype>(chunks.at(k).size(), 1);
    const int span = b - a;
    int start = a + int(std::lround(before / total * span));
    int end = a + int(std::lround((before + ownWeight) / total * span));
    start = std::clamp(start, a, b);
    end = std::clamp(end, start, b);
    // Both ends move outwards to blanks so that no word is half tinted.
    while (start > a && !isKaraokeWhitespace(text.at(start - 1)))
        --start;
    while (end < b && !isKaraokeWhitespace(text.at(end)))
        ++end;
    if (start < end)
        return {start, end};
    return {a, b};
}

// Punctuation stays attached to its word, so "Hi," is one range; runs of blanks give no empty
// ranges.
QList<std::pair<int, int>> TtsKaraokeHighlighter::extractWordRanges(const QString &text, int start, int end)
{
    QList<std::pair<int, int>> words;
    int i = start;
    while (i < end) {
        while (i < end && isKaraokeWhitespace(text.at(i)))
            ++i;
        const int wordStart = i;
        while (i < end && !isKaraokeWhitespace(text.at(i)))
            ++i;
        if (i > wordStart)
            words.append({wordStart, i});
    }
    return words;
}

// Covers ASCII, accented Latin, Cyrillic and Arabic ranges. Text wholly in other scripts
// normalises to nothing, and resolveChunkRange then takes the whole text.
bool TtsKaraokeHighlighter::isAlphaNum(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z'))
        return true;
    if ((u >= 0x0400 && u <= 0x052F) || (u >= 0x00C0 && u <= 0x024F))
        return true;
    // The Arabic comma, semicolon and question mark lie inside the letter block accepted below, so
    // they must be ruled out first.
    if (u == 0x060C || u == 0x061B || u == 0x061F)
        return false;
    return (u >= 0x0600 && u <= 0x06FF) || (u >= 0x0750 && u <= 0x077F) || (u >= 0x08A0 && u <= 0x08FF)
        || (u >= 0xFB50 && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFF);
}

int TtsKaraokeHighlighter::firstNonWhitespace(const QString &text)
{
    for (int i = 0; i < text.size(); ++i)
        if (!isKaraokeWhitespace(text.at(i)))
            return i;
    return -1;
}

// Returns an exclusive end, or 0 for blank text; resolveChunkRange has already left by then,
// because firstNonWhitespace gave -1.
int TtsKaraokeHighlighter::lastNonWhitespaceExclusive(const QString &text)
{
    for (int i = int(text.size()); i > 0; --i)
        if (!isKaraokeWhitespace(text.at(i - 1)))
            return i;
    return 0;
}
