/*
 * Cuts a segment in stages, turning to a finer cut where a piece is over the limit. With prosody
 * on, the text is first parted at dialogue lines and each line goes through the same function
 * again. Tags and whitespace runs then become single spaces, which the later steps rely on when
 * they index characters. Sentence pieces come next, with list markers joined to what follows; a
 * piece over the limit is repacked from its clauses, and a clause over it from its words.
 */
#include "app/services/read_aloud/zelmora_tts_chunk_splitter.h"

#include "app/services/read_aloud/zelmora_tts_ordinals.h"
#include "app/services/read_aloud/zelmora_tts_punctuation.h"
#include "app/services/read_aloud/zelmora_tts_text_patterns.h"
#include "app/services/read_aloud/zelmora_tts_words.h"
#include "app/utils/text/ecma_regex.h"

#include <vector>

using ZelmoraTtsWords::isSpace;

namespace {

constexpr qsizetype kChunkLimit = 160;

// The lookahead makes the verb end as a whole word: деп matches before a comma but not at the
// start of депо.
#define SPEECH_VERB u"(?:деді|деп|дейтін|дейді|деген|дедім|дедің)(?=\\s|[.,!?…]|$)"

const EcmaRegex &sentenceSplitRe()
{
    // Whitespace is required after the marks, so 3.14 is not cut, and neither is a final mark at
    // the end of the text.
    static const EcmaRegex re(u"[.!?…。！？]+[\"'”’)\\]»}）】]*\\s+", u"g");
    return re;
}

const EcmaRegex &clauseSplitRe()
{
    // The lookbehind leaves the mark with the clause before it; 1,5 stays whole because no space
    // follows the comma.
    static const EcmaRegex re(u"(?<=[,;:—])\\s+", u"g");
    return re;
}

const EcmaRegex &standaloneListMarkerRe()
{
    // Up to four dotted numbers from 1 to 99, leading zeros allowed: 1., 05. and 1.2.10. match, 0.
    // and 100. do not.
    static const EcmaRegex re(u"^(?:0*[1-9]\\d?(?:\\.0*[1-9]\\d?){0,3}|[IVXLCDM]{1,6})\\.$");
    return re;
}

// A line break before a dialogue line, unless that line is only the attribution (— деді ол). Refusing a space
// or tab after the dash keeps backtracking over the spaces from dodging the verb test.
const EcmaRegex &dialogueLineBreakRe()
{
    static const EcmaRegex re(u"\\r?\\n(?=[ \\t]*(?:[—–―][ \\t]*|-[ \\t]+)(?![ \\t]|" SPEECH_VERB "))", u"g");
    return re;
}

const EcmaRegex &dialogueAttributionRe()
{
    static const EcmaRegex re(u"[—–―-]\\s*" SPEECH_VERB, u"y");
    return re;
}

bool isLowercaseContinuation(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'а' && u <= u'я') || (u >= u'a' && u <= u'z') || QStringView(u"әіңғүұқөһё").contains(c);
}

bool isQuoteCloser(QChar c)
{
    return QStringView(u"\"'”’)]»}）】").contains(c);
}

QString trimmedEnd(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && isSpace(text[end - 1].unicode()))
        --end;
    return text.left(end).toString();
}

// Marks every position inside a match of the patterns for which `keep` holds.
void protect(
    const QString &text, std::initializer_list<const EcmaRegex *> patterns, QChar keep, std::vector<bool> &positions)
{
    for (const EcmaRegex *re : patterns) {
        for (const EcmaRegex::Match &m : re->matchAll(text)) {
            for (qsizetype i = m.start(); i < m.end(); ++i) {
                if (text[i] == keep)
                    positions[i] = true;
            }
        }
    }
}

QStringList sentencePieces(const QString &text, bool prosody)
{
    std::vector<bool> protectedStop(text.size(), false);
    protect(text, {&ZelmoraTtsTextPatterns::yearAbbreviationRe(), &ZelmoraTtsTextPatterns::dottedAbbreviationRe()},
        u'.', protectedStop);
    QStringList pieces;
    qsizetype a = 0;
    for (const EcmaRegex::Match &m : sentenceSplitRe().matchAll(text)) {
        const qsizetype s = m.start();
        const qsizetype e = m.end();
        // Skipping leaves a where it was, so the piece runs on to the next accepted mark. The
        // space must follow the first mark directly; a closing quote in between makes this test
        // fail.
        if (protectedStop[s] && s + 1 < text.size() && (text[s + 1] == u' ' || text[s + 1] == u'\t'))
            continue; // 1990 ж. туған
        // In cleaned text the match ends in one space, so e - 2 is the last mark or closer. In
        // «Кел!» деді ол. it is », a lower-case д follows, and the quotation stays with its
        // attribution.
        if (prosody) {
            // A quotation continued in lower case by its attribution, or a dash and a speech verb.
            if (isQuoteCloser(text[e - 2]) && e < text.size() && isLowercaseContinuation(text[e]))
                continue;
            if (dialogueAttributionRe().match(text, e))
                continue;
        }
        pieces << trimmedEnd(QStringView(text).mid(a, e - a));
        a = e;
    }
    if (a < text.size())
        pieces << text.mid(a);
    return pieces;
}

// Joins a standalone list marker (1., IV.) to the piece after it.
QStringList joinListMarkers(const QStringList &pieces, bool (*isMarker)(const QString &))
{
    QStringList out;
    QString held;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // A held marker takes the next piece without testing it, so the pieces 1., 2., Text become
        // "1. 2." and "Text". A marker in last place has nothing to join and stays alone.
        if (!held.isNull()) {
            out << held + u' ' + pieces[i];
            held = QString();
        } else if (isMarker(pieces[i]) && i + 1 < pieces.size()) {
            held = pieces[i];
        } else {
            out << pieces[i];
        }
    }
    return out;
}

QStringList splitByWords(const QString &text)
{
    // Dates, dotted abbreviations and grouped numbers are never cut: 1991 жылы, 12 қаңтар, 1990 ж., т. б.,
    // 1 000 000 (cut, it would be read as three numbers).
    std::vector<bool> kept(text.size(), false);
    protect(text,
        {&ZelmoraTtsTextPatterns::calendarYearRe(), &ZelmoraTtsTextPatterns::calendarDayRe(),
            &ZelmoraTtsTextPatterns::yearAbbreviationRe(), &ZelmoraTtsTextPatterns::dottedAbbreviationRe(),
            &ZelmoraTtsTextPatterns::groupedNumberRe()},
        u' ', kept);
    QStringList words;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && (text[i] != u' ' || kept[i]))
            continue;
        if (i > start)
            words << text.mid(start, i - start);
        start = i + 1;
    }
    QStringList chunks;
    QString acc;
    for (const QString &word : words) {
        // The 1 is the joining space: 150 characters take a word of 9 (160 in all) but not one of
        // 10. A word or kept run longer than the limit is not cut and becomes a chunk by itself.
        if (!acc.isEmpty() && acc.size() + 1 + word.size() > kChunkLimit) {
            chunks << acc;
            acc = word;
        } else {
            acc += acc.isEmpty() ? word : u' ' + word;
        }
    }
    if (!acc.isEmpty())
        chunks << acc;
    return chunks;
}

} // namespace

namespace ZelmoraTtsChunkSplitter {

QStringList splitIntoChunks(const QString &text, bool punctuationProsody)
{
    if (punctuationProsody) {
        // Must come before whitespace is collapsed, which would erase the line breaks. The
        // resulting lines hold no further such break, so the recursion is one level deep.
        const QStringList lines = dialogueLineBreakRe().split(text);
        if (lines.size() >= 2) {
            QStringList chunks;
            for (const QString &line : lines)
                chunks << splitIntoChunks(line, true);
            return chunks;
        }
    }

    static const EcmaRegex spacesRe(u"\\s+", u"g");
    const QString cleaned = ZelmoraTtsWords::trimmed(
        spacesRe.replaceAll(ZelmoraTtsTextPatterns::tagStripRe().replaceAll(text, u" "), u" "));
    if (cleaned.isEmpty())
        return {};

    QStringList chunks;
    const auto addChunk = [&](const QString &chunk) {
        const QString finished = ZelmoraTtsPunctuation::ensureFinishedPunctuation(chunk);
        if (!finished.isEmpty())
            chunks << finished;
    };
    const auto emitWords = [&](const QString &clause) {
        for (const QString &chunk : splitByWords(clause))
            addChunk(chunk);
    };
    for (const QString &piece : joinListMarkers(sentencePieces(cleaned, punctuationProsody), isStandaloneListMarker)) {
        if (piece.size() <= kChunkLimit) {
            addChunk(piece);
            continue;
        }
        QString acc;
        for (const QString &part : clauseSplitRe().split(piece)) {
            const QString clause = ZelmoraTtsWords::trimmed(part);
            if (clause.isEmpty())
                continue;
            // With clauses of 100, 50 and 20 characters, the first two join at 151; the third
            // would make 172, so the 151 go out and the 20 start the next chunk.
            if (!acc.isEmpty() && acc.size() + 1 + clause.size() <= kChunkLimit) {
                acc += u' ' + clause;
                continue;
            }
            if (!acc.isEmpty())
                addChunk(acc);
            acc.clear();
            // acc has been emitted by now, so the words of a long clause follow it in text order
            // and the next clause starts afresh.
            if (clause.size() > kChunkLimit)
                emitWords(clause);
            else
                acc = clause;
        }
        if (!acc.isEmpty())
            addChunk(acc);
    }
    return chunks;
}

bool isStandaloneListMarker(const QString &piece)
{
    if (!standaloneListMarkerRe().test(piece))
        return false;
    const QString number = piece.chopped(1);
    if (number[0].isDigit())
        return true;
    const std::optional<int> roman = ZelmoraTtsOrdinals::parseRomanNumeral(number);
    // Roman values up to 50 pass; larger ones, such as C. for 100, stay sentences of their own.
    return roman && *roman <= 50;
}

} // namespace ZelmoraTtsChunkSplitter
