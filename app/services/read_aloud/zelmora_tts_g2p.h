#pragma once

#include "app/services/read_aloud/zelmora_tts_phonemized.h"

#include <QHash>
#include <QString>

// The text front end of read-aloud: normalizeKazakhText turns one chunk into plain Kazakh words (numbers, dates,
// ordinals, list markers, measures, formulas, abbreviations) with single spaces; phonemize turns a chunk into the
// synthesiser's symbol ids and codes. Pure functions apart from the English lexicon (ZelmoraTtsLexiconLookup),
// which is loaded once and then only read: safe from any thread, tables and patterns built once per process.
namespace ZelmoraTtsG2p {

// What the reading loop knows about the chunk's segment, and whether the model reads punctuation as prosody.
struct PhonemizeOptions {
    bool isChapter = false;
    bool isDialogue = false;
    bool isHeading = false;
    bool isQuote = false;
    bool punctuationProsody = false;
};

// The most symbol ids the synthesis model takes for one chunk; phonemize cuts a longer result to it.
inline constexpr qsizetype kLongestModelInput = 510;

// One chunk to at most 510 symbol ids, <bos> first and <eos> last; empty when nothing would be spoken.
ZelmoraTtsPhonemized phonemize(const QString &text, const PhonemizeOptions &options);
// The synthesiser's vocabulary: symbol to id (0 to 85).
const QHash<QString, int> &symbolToId();

// The whole normalisation of one chunk. punctuationProsody: the synthesis model reads punctuation,
// parentheses included, as prosody, so parentheses are kept rather than turned into commas.
QString normalizeKazakhText(const QString &text, bool punctuationProsody);

} // namespace ZelmoraTtsG2p
