/*
 * Turns a chunk of text into two lists of equal length, symbol ids and a code for each id. The
 * text is normalised, its dialogue dash and opening quotes are taken off, its ending is reduced to
 * one mark, and it is then cut at break marks. Each piece between marks goes through
 * phonemizePiece, which splits words into Latin and Cyrillic runs and hands each run to the
 * English, Russian or Kazakh letter rules. Order matters: the utterance code is worked out while
 * the opening dash and quotes are still in the text. The lookup table and the patterns are built
 * on first use and then only read.
 */
#include "app/services/read_aloud/zelmora_tts_g2p.h"

#include "app/services/read_aloud/zelmora_tts_english_letters.h"
#include "app/services/read_aloud/zelmora_tts_kazakh_letters.h"
#include "app/services/read_aloud/zelmora_tts_number_normalizer.h"
#include "app/services/read_aloud/zelmora_tts_ordinals.h"
#include "app/services/read_aloud/zelmora_tts_punctuation.h"
#include "app/services/read_aloud/zelmora_tts_russian_letters.h"
#include "app/services/read_aloud/zelmora_tts_science_normalizer.h"
#include "app/services/read_aloud/zelmora_tts_symbols.h"
#include "app/services/read_aloud/zelmora_tts_text_patterns.h"
#include "app/services/read_aloud/zelmora_tts_words.h"
#include "app/utils/text/ecma_regex.h"

using namespace ZelmoraTtsSymbols;
using ZelmoraTtsWords::isSpace;

namespace {

// The model's ids: the tokens and the closing <eos>.
constexpr qsizetype kMaxTokensBeforeEos = ZelmoraTtsG2p::kLongestModelInput - 1;

// The flags add up to one number. utteranceCode adds 3 to a non-zero sum, which keeps it above the
// 0 and 1 that letter units use for stress: dialogue with a question is 4 + 16 = 20, so the code
// is 23. Changing a value here changes what the model receives.
enum UtteranceBit { Heading = 1, Chapter = 2, Dialogue = 4, Quotation = 8, Question = 16 };

// A long dash opens dialogue with or without a space after it; a plain hyphen needs the space, so
// a word or number that starts with a hyphen is not taken for speech.
const EcmaRegex &dialogueStartRe()
{
    static const EcmaRegex re(u"^(?:[\u2014\u2013\u2015]\\s*|-\\s+)");
    return re;
}

// Expects lower-cased text. The word must stand alone, between a space, dash or text edge and a
// space, mark or text edge, so an inflected form such as тарауы does not match. The limits are
// spelled out because \b in ECMA patterns knows only ASCII word characters.
const EcmaRegex &chapterWordRe()
{
    static const EcmaRegex re(u"(^|[\\s–—-])(?:тарау|бөлім)(?=\\s|[.!?…,;:—-]|$)");
    return re;
}

// Expects lower-cased text, like chapterWordRe. The listed endings are optional, so both кім and
// кімге match, but a longer word that merely begins with a question word does not.
const EcmaRegex &questionWordRe()
{
    static const EcmaRegex re(u"(^|[\\s(\"—])(?:кім(?:дер|ді|ге|нен|нің|мен)?|не(?:ні|ге|ден|нің|мен)?|неліктен|"
                              u"қалай|қай(?:да|дан|дағ[ыі]|сы|сысы)?|қандай|қанша|неше|қашан)(?=$|[\\s)\".,!?…])");
    return re;
}

bool isLatinLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

// U+0301, the combining acute accent, belongs to the run so that an accented vowel does not cut
// its word in two; the Kazakh letter rules remove it again.
bool isCyrillicRunChar(char16_t c)
{
    if ((c >= 0x0410 && c <= 0x044F) || c == 0x0401 || c == 0x0451 || c == 0x0301)
        return true;
    return QStringView(u"ӘәІіҢңҒғҮүҰұҚқӨөҺһ").contains(QChar(c));
}

// A closing parenthesis counts as trailing only with prosody, where closeUtterance must look past
// it for the end mark and then put it back.
bool isTrailingMark(char16_t c, bool prosody)
{
    return isSpace(c) || QStringView(u".!?…,;:—-\"'").contains(QChar(c)) || (prosody && c == u')');
}

// The utterance code of the first token; removes a leading dialogue dash from t.
int utteranceCode(QString &t, const ZelmoraTtsG2p::PhonemizeOptions &options)
{
    bool dialogue = options.isDialogue;
    if (const std::optional<EcmaRegex::Match> dash = dialogueStartRe().match(t)) {
        t.remove(dash->start(), dash->length());
        qsizetype start = 0;
        while (start < t.size() && isSpace(t[start].unicode()))
            ++start;
        t.remove(0, start);
        dialogue = true;
    }
    // Tested after the dash is gone, so a line that opens with a dash and then a quote gets both
    // the dialogue and the quotation flag.
    const bool quotation = options.isQuote || t.startsWith(u'"') || t.startsWith(u'\'');
    const QString lower = t.toLower();
    // A heading that contains a chapter word counts as a chapter and loses the heading flag; the
    // two flags are never set together.
    const bool chapter = options.isChapter || (options.isHeading && chapterWordRe().test(lower));
    const bool heading = options.isHeading && !chapter;
    // Both the mark and a question word are required. A yes-or-no question without such a word
    // gets no flag here, though its question mark stays in the text.
    const bool question = t.contains(u'?') && questionWordRe().test(lower);
    const int bits = (heading ? Heading : 0) | (chapter ? Chapter : 0) | (dialogue ? Dialogue : 0)
        | (quotation ? Quotation : 0) | (question ? Question : 0);
    return bits == 0 ? 0 : 3 + bits;
}

// Replaces the run of marks and white space at the end by the closers that prosody keeps and one end mark.
QString closeUtterance(const QString &t, bool prosody)
{
    qsizetype start = t.size();
    while (start > 0 && isTrailingMark(t[start - 1].unicode(), prosody))
        --start;
    // Nothing to tidy: the text ends in a letter, digit or other character that is not a trailing
    // mark.
    if (start == t.size())
        return t;
    const QStringView run = QStringView(t).mid(start);
    QString kept;
    if (prosody) {
        // An opening quote left unclosed before the run is closed by a quote inside it.
        const bool keepQuote = run.contains(u'"') && QStringView(t).left(start).count(u'"') % 2 == 1;
        // The closers keep their order and go before the end mark, so a text ending in кел." with
        // its quote still open becomes кел". with the full stop last.
        for (const QChar c : run) {
            if (c == u')' || (keepQuote && c == u'"'))
                kept += c;
        }
    }
    // The last strong mark in the run wins: ?! ends as an exclamation mark, and ?.. as a question
    // mark because full stops are not considered in this pass.
    QChar end;
    for (const QChar c : run) {
        if (c == u'!' || c == u'?' || c == u'…')
            end = c;
    }
    if (end.isNull() && run.contains(u'.'))
        end = u'.';
    // Without any sentence end the last softer mark is kept, with a hyphen written as a long dash.
    // A run of only quotes or spaces leaves no end mark at all.
    if (end.isNull()) {
        for (const QChar c : run) {
            if (QStringView(u",;:—-").contains(c))
                end = c == u'-' ? QChar(u'—') : c;
        }
    }
    QString out = t.left(start) + kept;
    if (!end.isNull())
        out += end;
    return out;
}

// True when no space symbol is needed before the next word. The range test relies on the ids from
// Comma to Ellipsis standing side by side in the symbol table; moving a symbol into or out of that
// range changes where spaces are written.
bool separatesWords(int lastId)
{
    return lastId == Bos || lastId == Sp || (lastId >= Comma && lastId <= Ellipsis);
}

// The words of one piece between break marks, each as its units.
QList<ZelmoraTtsPhonemeUnits> phonemizePiece(QStringView piece)
{
    QList<ZelmoraTtsPhonemeUnits> words;
    const auto isWordSeparator = [](QChar c) { return c == u'/' || isSpace(c.unicode()); };
    const auto isDash = [](QChar c) { return c == u'-' || c == u'–' || c == u'—'; };
    qsizetype i = 0;
    while (i < piece.size()) {
        while (i < piece.size() && isWordSeparator(piece[i]))
            ++i;
        const qsizetype wordStart = i;
        while (i < piece.size() && !isWordSeparator(piece[i]))
            ++i;
        // Only separators were left at the end of the piece.
        if (i == wordStart)
            break;
        // The ending is split off before the dashes are examined, so that Алматы-да is one word
        // with an ending and not two words.
        const auto [base, suffix]
            = ZelmoraTtsKazakhLetters::splitHyphenSuffix(piece.mid(wordStart, i - wordStart).toString());

        // The parts between dashes, each cut into Latin and Cyrillic runs; everything else is dropped.
        QList<QList<QStringView>> parts;
        qsizetype j = 0;
        while (j < base.size()) {
            while (j < base.size() && isDash(base[j]))
                ++j;
            const qsizetype partStart = j;
            while (j < base.size() && !isDash(base[j]))
                ++j;
            if (j == partStart)
                break;
            // The runs are views into base, so they must be used within this pass of the loop.
            QList<QStringView> runs;
            qsizetype k = partStart;
            while (k < j) {
                const qsizetype runStart = k;
                if (isLatinLetter(base[k])) {
                    while (k < j && isLatinLetter(base[k]))
                        ++k;
                    // One apostrophe is accepted inside a Latin run, and only with a letter on
                    // both sides: don't stays whole, while rock'n'roll gives rock'n and roll.
                    if (k + 1 < j && base[k] == u'\'' && isLatinLetter(base[k + 1])) {
                        k += 1;
                        while (k < j && isLatinLetter(base[k]))
                            ++k;
                    }
                } else if (isCyrillicRunChar(base[k].unicode())) {
                    while (k < j && isCyrillicRunChar(base[k].unicode()))
                        ++k;
                } else {
                    // Digits, signs and foreign letters are skipped, yet they still end a run: a1b
                    // is read as two runs and so as two words.
                    ++k;
                    continue;
                }
                runs << QStringView(base).mid(runStart, k - runStart);
            }
            parts << runs;
        }

        for (qsizetype p = 0; p < parts.size(); ++p) {
            for (qsizetype r = 0; r < parts[p].size(); ++r) {
                const QStringView run = parts[p][r];
                ZelmoraTtsPhonemeUnits units;
                // A run holds one script, so its first character is enough to choose the rules.
                // Cyrillic goes to the Kazakh rules unless the word shows signs of being Russian.
                if (isLatinLetter(run[0]))
                    units = ZelmoraTtsEnglishLetters::runUnits(run);
                else if (ZelmoraTtsRussianLetters::looksRussian(run.toString().toLower()))
                    units = ZelmoraTtsRussianLetters::wordUnits(run);
                else
                    units = ZelmoraTtsKazakhLetters::wordUnits(run);
                // A hyphenated case ending joins the word before it, without a stress of its own.
                if (p == parts.size() - 1 && r == parts[p].size() - 1 && !suffix.isEmpty() && !units.isEmpty())
                    units << ZelmoraTtsKazakhLetters::wordUnits(suffix, ZelmoraTtsKazakhLetters::Stress::Unstressed);
                // Empty results are left out, because the caller writes a space and sets
                // hasPhonemes for every word it receives.
                if (!units.isEmpty())
                    words << units;
            }
        }
    }
    return words;
}

} // namespace

namespace ZelmoraTtsG2p {

// The id of a symbol is its index in kSymbols. The map is built on the first call, and C++ makes
// that initialisation happen once even with several threads.
const QHash<QString, int> &symbolToId()
{
    static const QHash<QString, int> map = [] {
        QHash<QString, int> ids;
        for (int id = 0; id < SymbolCount; ++id)
            ids.insert(kSymbols[id].toString(), id);
        return ids;
    }();
    return map;
}

ZelmoraTtsPhonemized phonemize(const QString &text, const PhonemizeOptions &options)
{
    const bool prosody = options.punctuationProsody;
    QString t = normalizeKazakhText(text, prosody);
    // This has to run before the loop below strips quotes and dashes, as they are what tells
    // dialogue and quotation. It also removes the dialogue dash from t.
    const int code = prosody ? utteranceCode(t, options) : 0;

    qsizetype lead = 0;
    while (lead < t.size() && (t[lead] == u'"' || t[lead] == u'\'' || t[lead] == u'—' || isSpace(t[lead].unicode())))
        ++lead;
    t.remove(0, lead);
    // The trailing run is reduced to a single mark first, so the finishing step sees at most one
    // sentence end there.
    t = ZelmoraTtsPunctuation::ensureFinishedPunctuation(closeUtterance(t, prosody));
    if (t.isEmpty())
        return ZelmoraTtsPhonemized::empty();

    QList<int> ids;
    QList<int> codes;
    ids.reserve(t.size() + 2);
    codes.reserve(t.size() + 2);
    // The start symbol carries the code of the whole utterance. From here on each push to ids has
    // a matching push to codes, and ids.last() is valid because the list is never empty.
    ids << Bos;
    codes << code;
    bool hasPhonemes = false;
    const auto appendPiece = [&](QStringView piece) {
        for (const ZelmoraTtsPhonemeUnits &word : phonemizePiece(piece)) {
            if (!separatesWords(ids.last())) {
                ids << Sp;
                codes << 0;
            }
            for (const ZelmoraTtsPhonemeUnit &unit : word) {
                ids << unit.id;
                codes << unit.code;
            }
            hasPhonemes = true;
        }
    };

    qsizetype pieceStart = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        quint8 mark = breakMark(t[i].unicode());
        // Unk here means that the character is not a break mark and stays in the current piece.
        if (mark == Unk)
            continue;
        if (mark == Apostrophe) {
            // Without prosody an apostrophe anywhere inside the text stays in its piece; with
            // prosody it must stand between two Latin letters, and otherwise it is treated as a
            // double quote.
            const bool inside = i > 0 && i + 1 < t.size();
            if (inside && (!prosody || (isLatinLetter(t[i - 1]) && isLatinLetter(t[i + 1]))))
                continue; // part of a word such as don't
            if (prosody)
                mark = DoubleQuote;
        }
        appendPiece(QStringView(t).mid(pieceStart, i - pieceStart));
        // The same mark twice in a row is written once, also when nothing but spaces lay between
        // the two.
        if (ids.last() != mark) {
            ids << mark;
            codes << 0;
        }
        pieceStart = i + 1;
    }
    // The text after the last mark, or the whole text when it has no marks.
    appendPiece(QStringView(t).mid(pieceStart));
    // A text of marks alone has nothing to say, so it gives the empty result and not a list of
    // pauses.
    if (!hasPhonemes)
        return ZelmoraTtsPhonemized::empty();

    // The cut leaves room for the end symbol: 509 ids and Eos make 510. It may fall inside a word,
    // and both lists are cut alike to stay in step.
    if (ids.size() > kMaxTokensBeforeEos) {
        ids.resize(kMaxTokensBeforeEos);
        codes.resize(kMaxTokensBeforeEos);
    }
    ids << Eos;
    codes << 0;
    return ZelmoraTtsPhonemized(std::move(ids), std::move(codes));
}

QString normalizeKazakhText(const QString &text, bool punctuationProsody)
{
    // A tag becomes a space, not nothing, so the words on its two sides do not run together.
    QString t = ZelmoraTtsTextPatterns::tagStripRe().replaceAll(text, u" ");
    t = ZelmoraTtsNumberNormalizer::joinDigitGroups(
        t); // before the measures, so that 1 000 000 кг is read whole as well
    t = ZelmoraTtsScienceNormalizer::normalize(t);
    t = ZelmoraTtsOrdinals::normalizeOrdinalsAndLists(t);
    t = ZelmoraTtsNumberNormalizer::replaceSigns(t);
    t = ZelmoraTtsNumberNormalizer::normalizeNumbers(t);
    t = ZelmoraTtsPunctuation::foldPunctuation(t);

    static const EcmaRegex ellipsisRe(u"\\.{3,}", u"g");
    // Two or more hyphens, or one with white space on both sides, become a long dash, and the
    // spaces go with it. A hyphen inside a word is left for splitHyphenSuffix to examine.
    static const EcmaRegex dashRe(u"-{2,}|\\s-\\s", u"g");
    static const EcmaRegex emptyParensRe(u"\\(\\s*\\)", u"g");
    t = ellipsisRe.replaceAll(t, u"…");
    t = dashRe.replaceAll(t, u"—");
    // Empty parentheses go before the conversion to commas, which could otherwise turn them into
    // marks around nothing.
    t = emptyParensRe.replaceAll(t, u" ");
    if (!punctuationProsody)
        t = ZelmoraTtsPunctuation::parenthesesToCommas(t);

    // Last, because the replacements above leave extra spaces behind.
    static const EcmaRegex spacesRe(u"\\s+", u"g");
    return ZelmoraTtsWords::trimmed(spacesRe.replaceAll(t, u" "));
}

} // namespace ZelmoraTtsG2p
