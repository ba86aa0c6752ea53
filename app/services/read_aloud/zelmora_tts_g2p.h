#pragma once

#include "app/services/read_aloud/zelmora_tts_phonemized.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

class EcmaRegex;

// The static text front end of read-aloud. splitIntoChunks cuts a book segment into chunks; normalizeKazakhText
// turns one chunk into plain Kazakh words (numbers, dates, ordinals, list markers, measures, formulas,
// abbreviations) with single spaces; phonemize turns a chunk into the synthesiser's symbol ids and codes.
// Pure functions apart from the English lexicon, which is loaded once and then only read: safe from any thread,
// tables and patterns built once per process.
class ZelmoraTtsG2p {
public:
    ZelmoraTtsG2p() = delete;

    // One phoneme of a word: its symbol id and its code (1 on the stressed vowel).
    struct PhonemeUnit {
        quint8 id;
        quint8 code;
        friend bool operator==(const PhonemeUnit &, const PhonemeUnit &) = default;
    };
    using Units = QList<PhonemeUnit>;

    // What the reading loop knows about the chunk's segment, and whether the model reads punctuation as prosody.
    struct PhonemizeOptions {
        bool isChapter = false;
        bool isDialogue = false;
        bool isHeading = false;
        bool isQuote = false;
        bool punctuationProsody = false;
    };

    // The most symbol ids the synthesis model takes for one chunk; phonemize cuts a longer result to it.
    static constexpr qsizetype kLongestModelInput = 510;

    // One chunk to at most 510 symbol ids, <bos> first and <eos> last; empty when nothing would be spoken.
    static ZelmoraTtsPhonemized phonemize(const QString &text, const PhonemizeOptions &options);
    // The synthesiser's vocabulary: symbol to id (0 to 85).
    static const QHash<QString, int> &symbolToId();

    // A segment's text in chunks of at most 160 characters (plus a closing full stop), in text order.
    static QStringList splitIntoChunks(const QString &text, bool punctuationProsody);

    // Completes once the English lexicon is present: loaded from the application's assets, or empty when the
    // asset is missing or broken. Concurrent callers share one load.
    static QCoro::Task<> ensureEnglishLexiconLoaded();
    // Replaces the lexicon with the word<TAB>code lines of a gzip stream; throws FormatError on bad gzip or UTF-8.
    static void loadEnglishLexiconFromGzipBytes(QByteArrayView bytes);

    // The whole normalisation of one chunk. punctuationProsody: the synthesis model reads punctuation,
    // parentheses included, as prosody, so parentheses are kept rather than turned into commas.
    static QString normalizeKazakhText(const QString &text, bool punctuationProsody);

    // Cardinal words; above 999 999 999 999 the digits are read one by one.
    static QString intToKazakh(qint64 n);
    // Cardinal words with the last word in its ordinal form.
    static QString ordinalKazakh(qint64 n);
    // The value of a canonical Roman numeral (capitals, 1 to 3999), or nothing.
    static std::optional<int> parseRomanNumeral(const QString &text);

    // Patterns that chunk splitting shares with the normalisation (built on first use).
    static const EcmaRegex &tagStripRe();
    static const EcmaRegex &yearAbbreviationRe();
    static const EcmaRegex &dottedAbbreviationRe();
    static const EcmaRegex &calendarDayRe();
    static const EcmaRegex &calendarYearRe();
    // Digits grouped by threes with single spaces, no-break or narrow no-break spaces (1 234 567): one number.
    static const EcmaRegex &groupedNumberRe();

private:
    friend struct ZelmoraTtsG2pTesting;
    friend struct ZelmoraTtsG2pPhonemizerTesting;

    enum class KazakhStress { Stressed, Unstressed };

    static QList<Units> phonemizePiece(QStringView piece);
    static QString ensureFinishedPunctuation(const QString &text);

    // Kazakh letter-to-sound and stress.
    static Units kazakhNativeUnits(QStringView word, KazakhStress stress = KazakhStress::Stressed);
    static qsizetype kazakhStressStemLen(QStringView word);
    static std::pair<QString, QString> splitHyphenKazakhSuffix(const QString &word);
    // The unit of a Kazakh (and Russian) consonant letter, or the <unk> id; щ, two units, is left to the callers.
    static quint8 kazakhConsonantUnit(char16_t letter);

    // Russian and English letter-to-sound.
    static bool looksRussian(QStringView lowerWord);
    static Units russianUnits(QStringView word);
    static Units englishUnits(QStringView run);
    static bool shouldSpellAsEnglishAcronym(QStringView run);
    static Units spellEnglishAcronym(QStringView run);
    static Units englishRuleFallbackUnits(QStringView lowerWord);

    // The English lexicon.
    static QCoro::Task<> loadEnglishLexiconInternal();
    static std::optional<QString> lookupEnglishLexiconCode(const QString &lowerWord);
    static Units decodeEnglishLexiconCode(QStringView code);
    static QString pluralSuffixCode(QStringView code);
    // Back to no lexicon at all, as before the first load.
    static void forgetEnglishLexicon();

    // Chunk splitting.
    static QStringList splitByWords(const QString &text);
    static bool isStandaloneListMarker(const QString &piece);

    static QStringList underThousand(int n);
    static QString calendarYearWords(qint64 year);
    static QString normalizeNumbers(const QString &text);
    static QString foldPunctuation(const QString &text);
    static QString parenthesesToCommas(const QString &text);

    // Ordinals and list markers: runs after the science normaliser and before every number step.
    static QString normalizeOrdinalsAndLists(const QString &text);
    static bool matchesOrdinalNoun(const QString &word, const QStringList &nouns);
    static bool isAblativeCardinalTrap(const QString &word, QStringView separator, bool followedByTur);
};
