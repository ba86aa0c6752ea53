/*
 * Turns Cyrillic Kazakh text into Arabic-script Zaze letters. The text is cut at spaces, tabs,
 * line breaks and hyphens, and protected spans are copied as they stand. Each remaining piece is
 * scanned for its letter classes, and the result picks its treatment: a Roman numeral, a word that
 * mixes Latin and Cyrillic lookalikes, a Cyrillic word to convert, or a plain copy. The treatments
 * append to one output buffer through a shared position, so a step that may still give up must
 * leave that position alone until it succeeds.
 */
#include "app/utils/kz2zaze_letter_converter.h"

#include "app/utils/code_unit_buffer.h"
#include "app/utils/kz2zaze_tables.h"
#include "app/utils/roman_numerals.h"
#include "app/utils/zaze_protected_span.h"

namespace {

using T = Kz2ZazeTables;

constexpr char16_t kHamza = u'ء';
constexpr char16_t kYa = u'ي';

// What the analysis of one hyphen-free piece of a token found; positions are offsets in the segment.
struct SegmentInfo {
    bool hasUppercase = false;
    bool hasCyrillic = false;
    bool hasLatin = false;
    // Letter positions are -1 when there is none. The signs ь and ъ do not count as letters, so a
    // piece can have hasCyrillic set and firstLetter still -1.
    qsizetype firstLetter = -1;
    qsizetype lastLetter = -1;
    char16_t firstLetterLower = 0;
    qsizetype firstSoftVowel = -1;
    bool hasStrongSoftVowel = false;
    qsizetype firstHardConsonant = -1;
    bool hasSoftnessMark = false;
    bool hasKha = false;
    bool hasEf = false;
    int veCount = 0;
    qsizetype firstVe = -1;
};

bool isSign(char16_t lower)
{
    return lower == u'ь' || lower == u'ъ';
}

bool isCyrillic(char16_t c)
{
    return c >= 0x400 && c <= 0x4FF;
}

// Appends converted pieces to a buffer that it does not own. The position is a reference, so the
// caller can write separators between pieces and both stay in step. No write checks for room: the
// caller must reserve enough beforehand.
class SegmentWriter {
public:
    SegmentWriter(const T &tables, char16_t *out, qsizetype &o)
        : m_t(tables)
        , m_out(out)
        , m_o(o)
    {
    }

    void write(const char16_t *s, qsizetype n);

private:
    SegmentInfo analyze(const char16_t *s, qsizetype n) const;
    bool tryRoman(const char16_t *s, qsizetype n);
    bool tryLatinLookalike(const char16_t *s, qsizetype n);
    static bool kazakhLookalike(const T &t, const char16_t *s, qsizetype n, char16_t *form);
    bool takesHamza(const char16_t *s, const SegmentInfo &info) const;
    bool isLikelyLoanword(const char16_t *s, const SegmentInfo &info) const;
    bool nextLetterIsVe(const char16_t *s, qsizetype from, qsizetype n) const;
    void emitAnalyzed(const char16_t *s, qsizetype n, const SegmentInfo &info);
    void appendYa(qsizetype segmentStart)
    {
        // Two ي in a row are written as one (бий, ию).
        if (m_o == segmentStart || m_out[m_o - 1] != kYa)
            m_out[m_o++] = kYa;
    }

    const T &m_t;
    char16_t *m_out;
    qsizetype &m_o;
};

SegmentInfo SegmentWriter::analyze(const char16_t *s, qsizetype n) const
{
    SegmentInfo info;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c >= 0x500)
            continue;
        const quint8 f = m_t.flags(c);
        info.hasUppercase |= (f & T::Uppercase) != 0;
        info.hasLatin |= (f & T::LatinLetter) != 0;
        if (!(f & T::Cyrillic))
            continue;
        info.hasCyrillic = true;
        const char16_t lower = m_t.lower(c);
        if (isSign(lower))
            continue;
        if (info.firstLetter < 0) {
            info.firstLetter = i;
            info.firstLetterLower = lower;
        }
        info.lastLetter = i;
        if ((f & T::SoftVowel) && info.firstSoftVowel < 0)
            info.firstSoftVowel = i;
        info.hasStrongSoftVowel |= (f & T::StrongSoftVowel) != 0;
        if ((f & T::HardConsonant) && info.firstHardConsonant < 0)
            info.firstHardConsonant = i;
        info.hasSoftnessMark |= (f & T::SoftnessMark) != 0;
        if (lower == u'х') {
            info.hasKha = true;
        } else if (lower == u'ф') {
            info.hasEf = true;
        } else if (lower == u'в') {
            if (info.veCount++ == 0)
                info.firstVe = i;
        }
    }
    return info;
}

// The order matters. Roman numerals go first, because their letters may be Cyrillic lookalikes
// that would otherwise be converted. A mixed piece without capitals is then tried as a Kazakh word
// with stray Latin letters, next as a Latin one with stray Cyrillic letters, and when both fail it
// is converted letter by letter like other Cyrillic words.
void SegmentWriter::write(const char16_t *s, qsizetype n)
{
    const SegmentInfo info = analyze(s, n);
    if (info.hasUppercase && n <= 16 && tryRoman(s, n))
        return;
    if (info.hasLatin && info.hasCyrillic) {
        if (!info.hasUppercase) {
            // form stays valid through the nested write, which finds no Latin letter and so does
            // not touch this buffer again.
            thread_local CodeUnitBuffer formBuffer(128);
            char16_t *form = formBuffer.ensure(n);
            if (kazakhLookalike(m_t, s, n, form)) {
                write(form, n); // all Cyrillic now, so this does not come back here
                return;
            }
        }
        if (tryLatinLookalike(s, n))
            return;
    }
    if (info.hasCyrillic) {
        emitAnalyzed(s, n, info);
        return;
    }
    std::copy(s, s + n, m_out + m_o);
    m_o += n;
}

// Sets aside quotes, brackets and punctuation around the piece and tests what is left: "(XIV),"
// has begin 1 and end 4, so three letters. Nothing is written until each test has passed, which
// lets write go on to the next reading after a false.
bool SegmentWriter::tryRoman(const char16_t *s, qsizetype n)
{
    auto isLead
        = [](char16_t c) { return c == u'"' || c == u'\'' || c == u'(' || c == u'[' || c == u'{' || c == u'«'; };
    auto isTrail = [](char16_t c) {
        return c == u'"' || c == u'\'' || c == u')' || c == u',' || c == u'.' || c == u':' || c == u';' || c == u']'
            || c == u'}' || c == u'»' || c == u'،' || c == u'؛';
    };
    qsizetype begin = 0;
    while (begin < n && isLead(s[begin]))
        ++begin;
    qsizetype end = n;
    while (end > begin && isTrail(s[end - 1]))
        --end;
    const qsizetype count = end - begin;
    if (count < 1 || count > RomanNumerals::kMaxLetters)
        return false;
    char16_t letters[RomanNumerals::kMaxLetters];
    bool anyUppercase = false;
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t c = s[begin + i];
        letters[i] = RomanNumerals::letterOf(c);
        if (!letters[i])
            return false;
        anyUppercase |= (m_t.flags(c) & T::Uppercase) != 0;
    }
    if (!anyUppercase)
        return false;
    // A lone capital М, С or D is far more often a letter or an initial than a numeral.
    if (count == 1 && letters[0] != u'I' && letters[0] != u'L' && letters[0] != u'V' && letters[0] != u'X')
        return false;
    if (RomanNumerals::toIntValidated(letters, count) < 0)
        return false;
    std::copy(s, s + begin, m_out + m_o);
    m_o += begin;
    std::copy(letters, letters + count, m_out + m_o);
    m_o += count;
    std::copy(s + end, s + n, m_out + m_o);
    m_o += n - end;
    return true;
}

// Writes a lowercase Cyrillic reading of the piece into form, which must hold n units, one for
// each unit read. At the first Latin letter without a twin it gives up, and the half-filled form
// is to be ignored.
bool SegmentWriter::kazakhLookalike(const T &t, const char16_t *s, qsizetype n, char16_t *form)
{
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        const quint8 f = t.flags(c);
        if (f & T::LatinLetter) {
            switch (c) {
            case u'a':
                form[i] = u'а';
                break;
            case u'c':
                form[i] = u'с';
                break;
            case u'e':
                form[i] = u'е';
                break;
            case u'i':
                form[i] = u'і';
                break;
            case u'k':
                form[i] = u'к';
                break;
            case u'm':
                form[i] = u'м';
                break;
            case u'o':
                form[i] = u'о';
                break;
            case u'p':
                form[i] = u'р';
                break;
            case u't':
                form[i] = u'т';
                break;
            case u'x':
                form[i] = u'х';
                break;
            case u'y':
                form[i] = u'у';
                break;
            default:
                return false;
            }
        } else {
            form[i] = (f & T::Cyrillic) ? t.lower(c) : c;
        }
    }
    return true;
}

// Replaces each Cyrillic letter by its Latin twin and gives up on the first one that has none. The
// case follows the Latin letters when they agree: US followed by Cyrillic в becomes USB, and Latin
// v with Cyrillic К becomes vk. When they differ, each letter keeps its own case.
bool SegmentWriter::tryLatinLookalike(const char16_t *s, qsizetype n)
{
    bool allLatinUpper = true;
    bool allLatinLower = true;
    for (qsizetype i = 0; i < n; ++i) {
        const quint8 f = m_t.flags(s[i]);
        if (f & T::LatinLetter) {
            const bool upper = (f & T::Uppercase) != 0;
            allLatinUpper &= upper;
            allLatinLower &= !upper;
        }
    }
    char16_t *out = m_out + m_o;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        const quint8 f = m_t.flags(c);
        if (!(f & T::Cyrillic)) {
            out[i] = c;
            continue;
        }
        char16_t twin;
        switch (m_t.lower(c)) {
        case u'а':
            twin = u'a';
            break;
        case u'в':
            twin = u'b';
            break;
        case u'е':
            twin = u'e';
            break;
        case u'к':
            twin = u'k';
            break;
        case u'м':
            twin = u'm';
            break;
        case u'н':
            twin = u'h';
            break;
        case u'о':
            twin = u'o';
            break;
        case u'р':
            twin = u'p';
            break;
        case u'с':
            twin = u'c';
            break;
        case u'т':
            twin = u't';
            break;
        case u'у':
            twin = u'y';
            break;
        case u'х':
            twin = u'x';
            break;
        case u'і':
            twin = u'i';
            break;
        default:
            return false; // nothing was counted as written yet
        }
        const bool upper = allLatinUpper || (!allLatinLower && (f & T::Uppercase));
        out[i] = upper ? char16_t(twin - u'a' + u'A') : twin;
    }
    m_o += n;
    return true;
}

// Compares the start of the word, from its first letter, with the prefixes listed for that letter.
// Words under three units are not judged.
bool SegmentWriter::isLikelyLoanword(const char16_t *s, const SegmentInfo &info) const
{
    const qsizetype coreLength = info.lastLetter - info.firstLetter + 1;
    if (coreLength < 3)
        return false;
    const char16_t *core = s + info.firstLetter;
    for (const std::u16string &prefix : m_t.loanwordPrefixes(m_t.lower(core[0]))) {
        const qsizetype length = qsizetype(prefix.size());
        if (length > coreLength)
            continue;
        qsizetype k = 1;
        while (k < length && isCyrillic(core[k]) && m_t.lower(core[k]) == prefix[k])
            ++k;
        if (k == length)
            return true;
    }
    return false;
}

// Decides whether the word gets a leading hamza. It needs a soft vowel, no softness mark, and no
// hard consonant before that vowel; then the letters typical of Russian words are weighed, and a
// loanword prefix has the last say.
bool SegmentWriter::takesHamza(const char16_t *s, const SegmentInfo &info) const
{
    if (info.firstSoftVowel < 0 || info.hasSoftnessMark)
        return false;
    if (info.firstHardConsonant >= 0 && info.firstHardConsonant < info.firstSoftVowel)
        return false;
    // х, ф and в mostly come with Russian words; a strong soft vowel or a leading і outweighs them.
    const bool softAnyway = info.hasStrongSoftVowel || info.firstLetterLower == u'і';
    if (info.hasKha && !softAnyway) {
        // Here a word with х has to begin with хал to pass. The length test comes first so that
        // the two letters after х are inside the word.
        const qsizetype f = info.firstLetter;
        if (f + 2 > info.lastLetter || m_t.lower(s[f]) != u'х' || m_t.lower(s[f + 1]) != u'а'
            || m_t.lower(s[f + 2]) != u'л')
            return false;
    }
    if (info.hasEf && !softAnyway)
        return false;
    if (info.veCount > 0 && !softAnyway) {
        // One в is allowed, after о, at least two places past both the first letter and the first
        // soft vowel. With those at 0 and 1, a в at 3 passes that distance (3 - 1 = 2) and one at
        // 2 does not (2 - 1 = 1).
        const qsizetype ve = info.firstVe;
        if (info.veCount != 1 || ve < info.firstLetter + 2 || ve - info.firstSoftVowel <= 1
            || m_t.lower(s[ve - 1]) != u'о')
            return false;
    }
    return !isLikelyLoanword(s, info);
}

bool SegmentWriter::nextLetterIsVe(const char16_t *s, qsizetype from, qsizetype n) const
{
    for (qsizetype i = from; i < n; ++i) {
        if (!isCyrillic(s[i]))
            return false;
        const char16_t lower = m_t.lower(s[i]);
        if (!isSign(lower))
            return lower == u'в';
    }
    return false;
}

void SegmentWriter::emitAnalyzed(const char16_t *s, qsizetype n, const SegmentInfo &info)
{
    char16_t *out = m_out;
    qsizetype &o = m_o;
    // Signs without a letter have nothing to modify: they are dropped and the rest is copied, so
    // "(ь)" gives "()".
    if (info.firstLetter < 0) {
        for (qsizetype i = 0; i < n; ++i) {
            if (!isCyrillic(s[i]) || !isSign(m_t.lower(s[i])))
                out[o++] = s[i];
        }
        return;
    }
    // Marks where this piece begins in the output, so that appendYa does not look at what was
    // written before it or read in front of the buffer.
    const qsizetype segmentStart = o;
    // The hamza waits for the first Cyrillic letter, so an opening bracket or quote stays in front
    // of it.
    bool hamzaPending = takesHamza(s, info);
    char16_t last = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (!isCyrillic(c)) {
            switch (c) {
            case u'‘':
            case u'’':
                out[o++] = u'\'';
                break;
            case u'“':
                out[o++] = u'«';
                break;
            case u'”':
                out[o++] = u'»';
                break;
            default: {
                const char16_t z = c < 0x400 ? m_t.zaze(c) : 0;
                out[o++] = z ? z : c;
            }
            }
            // Punctuation breaks the link to the letter before, which the е rule below relies on.
            last = 0;
            continue;
        }
        const char16_t v = m_t.lower(c);
        // A sign is dropped without touching last, so the letters on either side of it still count
        // as neighbours.
        if (isSign(v))
            continue;
        if (hamzaPending) {
            out[o++] = kHamza;
            hamzaPending = false;
        }
        switch (v) {
        case u'е':
            // Before в, an е that follows а or я takes a ي in front, as in Абаев; elsewhere е
            // gives ە alone.
            if ((last == u'а' || last == u'я') && nextLetterIsVe(s, i + 1, n))
                appendYa(segmentStart);
            out[o++] = u'ە';
            break;
        case u'ц':
            out[o++] = u'ت';
            out[o++] = u'س';
            break;
        case u'ю':
            appendYa(segmentStart);
            out[o++] = u'ۋ';
            break;
        case u'я':
            appendYa(segmentStart);
            out[o++] = u'ا';
            break;
        case u'ё':
            appendYa(segmentStart);
            out[o++] = u'و';
            break;
        default: {
            const char16_t z = m_t.zaze(v);
            if (z == kYa)
                appendYa(segmentStart);
            else
                out[o++] = z ? z : v;
        }
        }
        last = v;
    }
}

} // namespace

QString Kz2ZazeLetterConverter::convert(const QString &text)
{
    const qsizetype n = text.size();
    if (n == 0)
        return text;
    const T &tables = T::instance();
    const char16_t *s = reinterpret_cast<const char16_t *>(text.constData());
    // Kept per thread and reused between calls. ensure comes before the writer is made, because
    // the writer keeps the pointer and growing the buffer later could leave it dangling.
    thread_local CodeUnitBuffer buffer(4096);
    // No character yields more than two units, and the hamza only comes with a soft vowel, which yields one.
    char16_t *out = buffer.ensure(2 * n + 16);
    qsizetype o = 0;
    SegmentWriter writer(tables, out, o);
    qsizetype segment = 0;
    qsizetype i = 0;
    auto flush = [&](qsizetype end) {
        if (end > segment)
            writer.write(s + segment, end - segment);
    };
    while (i < n) {
        const char16_t c = s[i];
        switch (c) {
        case u' ':
        case u'\t':
        case u'\n':
        case u'\r':
        // A hyphen also ends a piece, so each half of a compound is analysed and gets its hamza by
        // itself.
        case u'-':
            flush(i);
            out[o++] = c;
            segment = ++i;
            continue;
        case u'<':
        case u'_': {
            // The end must lie past i, or the loop would not move on. When there is no span, the
            // character stays part of the current piece.
            const qsizetype end = ZazeProtectedSpan::spanEnd(s, i, n);
            if (end >= 0) {
                flush(i);
                std::copy(s + i, s + end, out + o);
                o += end - i;
                segment = i = end;
                continue;
            }
            break;
        }
        default:
            break;
        }
        ++i;
    }
    flush(n);
    return buffer.toString(o);
}
