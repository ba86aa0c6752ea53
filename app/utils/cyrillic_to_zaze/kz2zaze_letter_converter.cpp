#include "app/utils/cyrillic_to_zaze/kz2zaze_letter_converter.h"

#include "app/utils/cyrillic_to_zaze/kz2zaze_tables.h"
#include "app/utils/cyrillic_to_zaze/zaze_protected_span.h"
#include "app/utils/cyrillic_to_zaze/zaze_text_flow.h"
#include "app/utils/text/code_unit_buffer.h"
#include "app/utils/text/roman_numerals.h"

namespace {

using T = Kz2ZazeTables;

constexpr char16_t kHamza = u'ء';
constexpr char16_t kYa = u'ي';

// Per character below U+0500: what the segment analysis needs, and how the letter is written.
enum Info : quint16 {
    // bits 0x01 to 0x80 are the flags of Kz2ZazeTables
    Letter = 0x100, // Cyrillic, other than the signs ь and ъ
    Kha = 0x200,
    Ef = 0x400,
    Ve = 0x800,
    // only in the fast loop's entries
    NotRoman = 0x1000, // neither a Roman numeral letter nor a mark that may stand around a numeral
    Break = 0x2000, // a separator or the start of a protected span
    Above = 0x4000, // a character above the tables
};

enum class Emit : quint8 {
    Other, // not Cyrillic: the letter table's punctuation entry, or the character itself
    Sign, // ь, ъ: dropped
    Single, // one Zaze letter
    MergedYa, // и, й: ي unless one was just written
    YaThen, // ю, я, ё: a merged ي, then the vowel
    Tse, // ц: ت and س
    Ye, // е: ە, after а or я and before в with a merged ي first
};

struct LetterTables {
    std::array<quint16, 0x500> info {};
    std::array<Emit, 0x500> kind {};
    std::array<char16_t, 0x500> out {};
    std::array<char16_t, 0x500> lower {};
    // The fast loop's view of a character: its Info bits, and its Emit kind from bit 16 on.
    std::array<quint32, 0x500> entry {};
    // What a character is written as when that needs no look around it (a one-for-one letter, a mark, a Latin
    // letter or a digit), 0 otherwise.
    std::array<char16_t, 0x500> alone {};

    static const LetterTables &instance()
    {
        static const LetterTables tables;
        return tables;
    }

private:
    LetterTables()
    {
        const T &t = T::instance();
        for (char16_t c = 0; c < 0x500; ++c) {
            const char16_t v = t.lower(c);
            quint16 bits = t.flags(c);
            lower[c] = v;
            if (!(bits & T::Cyrillic)) {
                const char16_t z = c < 0x400 ? t.zaze(c) : 0;
                kind[c] = Emit::Other;
                out[c] = z ? z : c;
                info[c] = bits;
                continue;
            }
            const bool sign = v == u'ь' || v == u'ъ';
            if (!sign)
                bits |= Letter;
            if (v == u'х')
                bits |= Kha;
            else if (v == u'ф')
                bits |= Ef;
            else if (v == u'в')
                bits |= Ve;
            info[c] = bits;
            const char16_t z = t.zaze(v);
            if (sign) {
                kind[c] = Emit::Sign;
            } else if (v == u'е') {
                kind[c] = Emit::Ye;
                out[c] = u'ە';
            } else if (v == u'ц') {
                kind[c] = Emit::Tse;
            } else if (v == u'ю' || v == u'я' || v == u'ё') {
                kind[c] = Emit::YaThen;
                out[c] = v == u'ю' ? u'ۋ' : v == u'я' ? u'ا' : u'و';
            } else if (z == kYa) {
                kind[c] = Emit::MergedYa;
            } else {
                kind[c] = Emit::Single;
                out[c] = z ? z : v; // a Cyrillic letter without an entry is written as its lowercase
            }
        }
        static constexpr std::u16string_view kRomanOrAround = u"CcСсDdIiІіLlMmМмVvXxХх\"'([{«),.:;]}»";
        static constexpr std::u16string_view kBreaks = u" \t\n\r-<_";
        for (char16_t c = 0; c < 0x500; ++c) {
            quint32 bits = info[c];
            if (kRomanOrAround.find(c) == std::u16string_view::npos)
                bits |= NotRoman;
            if (kBreaks.find(c) != std::u16string_view::npos)
                bits |= Break;
            entry[c] = bits | (quint32(kind[c]) << 16);
            if ((kind[c] == Emit::Single || kind[c] == Emit::Other) && !(bits & Break) && c != 0)
                alone[c] = out[c];
        }
    }
};

// Where the letters of a segment stand; found only for the segments that may take a hamza.
struct LetterPositions {
    qsizetype firstLetter = -1;
    qsizetype lastLetter = -1;
    qsizetype firstSoftVowel = -1;
    qsizetype firstHardConsonant = -1;
    qsizetype firstVe = -1;
    int veCount = 0;
};

// Whether the next letter from `from` on is в; the signs ь and ъ are passed over, anything else not Cyrillic (a
// separator too) ends the search.
bool nextLetterIsVe(const LetterTables &l, const char16_t *s, qsizetype from, qsizetype n)
{
    for (qsizetype i = from; i < n; ++i) {
        if (!Kz2ZazeTables::isCyrillic(s[i]))
            return false;
        const char16_t lower = l.lower[s[i]];
        if (lower != u'ь' && lower != u'ъ')
            return lower == u'в';
    }
    return false;
}

class SegmentWriter {
public:
    SegmentWriter(char16_t *out, qsizetype &o)
        : m_t(T::instance())
        , m_l(LetterTables::instance())
        , m_out(out)
        , m_o(o)
    {
    }

    void write(const char16_t *s, qsizetype n);

private:
    bool tryRoman(const char16_t *s, qsizetype n);
    bool tryLatinLookalike(const char16_t *s, qsizetype n);
    static bool kazakhLookalike(const T &t, const char16_t *s, qsizetype n, char16_t *form);
    qsizetype hamzaPosition(const char16_t *s, qsizetype n, unsigned info) const;
    bool isLikelyLoanword(const char16_t *s, const LetterPositions &info) const;
    void emitAnalyzed(const char16_t *s, qsizetype n, unsigned info);

    const T &m_t;
    const LetterTables &m_l;
    char16_t *m_out;
    qsizetype &m_o;
};

void SegmentWriter::write(const char16_t *s, qsizetype n)
{
    // Only characters below U+0500 take part in the analysis.
    unsigned info = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        info |= m_l.info[c < 0x500 ? c : 0];
    }
    const bool uppercase = info & T::Uppercase;
    if (uppercase && n <= 16 && tryRoman(s, n))
        return;
    if ((info & T::LatinLetter) && (info & T::Cyrillic)) {
        if (!uppercase) {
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
    if (info & T::Cyrillic) {
        emitAnalyzed(s, n, info);
        return;
    }
    std::copy(s, s + n, m_out + m_o);
    m_o += n;
}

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

bool SegmentWriter::isLikelyLoanword(const char16_t *s, const LetterPositions &info) const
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
        while (k < length && Kz2ZazeTables::isCyrillic(core[k]) && m_t.lower(core[k]) == prefix[k])
            ++k;
        if (k == length)
            return true;
    }
    return false;
}

qsizetype SegmentWriter::hamzaPosition(const char16_t *s, qsizetype n, unsigned info) const
{
    if (!(info & T::SoftVowel) || (info & T::SoftnessMark))
        return -1;
    auto bitsAt = [&](qsizetype i) -> unsigned { return s[i] < 0x500 ? m_l.info[s[i]] : 0; };
    // A soft vowel is a letter, so both searches below end inside the segment.
    LetterPositions at;
    qsizetype i = 0;
    while (!(bitsAt(i) & Letter))
        ++i;
    at.firstLetter = i;
    // A hard consonant before the first soft vowel rules the hamza out.
    for (;; ++i) {
        const unsigned bits = bitsAt(i);
        if (bits & T::SoftVowel)
            break;
        if (bits & T::HardConsonant)
            return -1;
    }
    at.firstSoftVowel = i;
    at.lastLetter = n - 1;
    while (!(bitsAt(at.lastLetter) & Letter))
        --at.lastLetter;
    // х, ф and в mostly come with Russian words; a strong soft vowel or a leading і outweighs them.
    const bool softAnyway = (info & T::StrongSoftVowel) || m_l.lower[s[at.firstLetter]] == u'і';
    if ((info & Kha) && !softAnyway) {
        const qsizetype f = at.firstLetter;
        if (f + 2 > at.lastLetter || m_l.lower[s[f]] != u'х' || m_t.lower(s[f + 1]) != u'а'
            || m_t.lower(s[f + 2]) != u'л')
            return -1;
    }
    if ((info & Ef) && !softAnyway)
        return -1;
    if ((info & Ve) && !softAnyway) {
        for (qsizetype k = at.firstLetter; k <= at.lastLetter; ++k) {
            if ((bitsAt(k) & Ve) && at.veCount++ == 0)
                at.firstVe = k;
        }
        const qsizetype ve = at.firstVe;
        if (at.veCount != 1 || ve < at.firstLetter + 2 || ve - at.firstSoftVowel <= 1 || m_t.lower(s[ve - 1]) != u'о')
            return -1;
    }
    return isLikelyLoanword(s, at) ? -1 : at.firstLetter;
}

void SegmentWriter::emitAnalyzed(const char16_t *s, qsizetype n, unsigned info)
{
    char16_t *out = m_out;
    qsizetype o = m_o;
    const qsizetype segmentStart = o;
    if (!(info & Letter)) {
        for (qsizetype i = 0; i < n; ++i) {
            if (s[i] >= 0x500 || m_l.kind[s[i]] != Emit::Sign)
                out[o++] = s[i];
        }
        m_o = o;
        return;
    }
    const qsizetype hamzaAt = hamzaPosition(s, n, info);
    char16_t last = 0; // the last letter as written in the text; 0 after anything that is no letter
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c >= 0x500) {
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
            default:
                out[o++] = c;
            }
            last = 0;
            continue;
        }
        const Emit kind = m_l.kind[c];
        if (kind == Emit::Single) { // most letters
            if (i == hamzaAt)
                out[o++] = kHamza;
            out[o++] = m_l.out[c];
            last = c;
            continue;
        }
        if (kind == Emit::Other) {
            out[o++] = m_l.out[c];
            last = 0;
            continue;
        }
        if (kind == Emit::Sign)
            continue; // the last letter stays what it was
        if (i == hamzaAt)
            out[o++] = kHamza;
        switch (kind) {
        case Emit::MergedYa: // two ي in a row are written as one (бий, ию)
            if (o == segmentStart || out[o - 1] != kYa)
                out[o++] = kYa;
            break;
        case Emit::YaThen:
            if (o == segmentStart || out[o - 1] != kYa)
                out[o++] = kYa;
            out[o++] = m_l.out[c];
            break;
        case Emit::Tse:
            out[o++] = u'ت';
            out[o++] = u'س';
            break;
        case Emit::Ye: {
            const char16_t lastLower = m_l.lower[last];
            if ((lastLower == u'а' || lastLower == u'я') && nextLetterIsVe(m_l, s, i + 1, n)
                && (o == segmentStart || out[o - 1] != kYa))
                out[o++] = kYa;
            out[o++] = u'ە';
            break;
        }
        default:
            break;
        }
        last = c;
    }
    m_o = o;
}

// Ends a segment written by the fast loop at out[from, o): a segment that needs more than plain letters is
// written again by the segment writer. Returns the new end of the output.
[[gnu::noinline]] qsizetype rewriteSegment(const char16_t *s, qsizetype n, char16_t *out, qsizetype from)
{
    SegmentWriter(out, from).write(s, n);
    return from;
}

inline qsizetype finishSegment(const char16_t *s, qsizetype n, quint32 info, char16_t *out, qsizetype from, qsizetype o)
{
    const bool plain = !(info & Above) && (info & T::Cyrillic) && (info & Letter) && !(info & T::LatinLetter)
        && !((info & T::SoftVowel) && !(info & T::SoftnessMark))
        && !((info & T::Uppercase) && !(info & NotRoman) && n <= 16);
    return plain || n == 0 ? o : rewriteSegment(s, n, out, from);
}

} // namespace

QString Kz2ZazeLetterConverter::convert(const QString &text)
{
    ZazeTextFlow flow(text);
    run(flow);
    return flow.toString();
}

void Kz2ZazeLetterConverter::run(ZazeTextFlow &flow)
{
    const qsizetype n = flow.size();
    if (n == 0)
        return;
    const char16_t *s = flow.data();
    // No character yields more than two units, and the hamza only comes with a soft vowel, which yields one.
    char16_t *const out = flow.beginWrite(2 * n + 16);
    const LetterTables &l = LetterTables::instance();
    const quint32 *const entry = l.entry.data();
    const char16_t *const letter = l.out.data();
    const char16_t *const alone = l.alone.data();
    // Segments are written as they are read, as plain letters; one that turns out to need more (a hamza, a Roman
    // numeral, lookalike letters, characters above the tables, no Cyrillic letter at all) is written again by
    // the segment writer.
    const char16_t *p = s;
    const char16_t *const end = s + n;
    char16_t *w = out;
    const char16_t *segment = s;
    char16_t *segmentOut = out;
    quint32 info = 0;
    char16_t last = 0; // the last letter as written in the text; 0 after anything that is no letter
    while (p < end) {
        // The common case in a loop of its own, with few live values: letters written one for one.
        const char16_t *const run = p;
        char16_t written;
        while (p < end && *p < 0x500 && (written = alone[*p]) != 0) {
            info |= entry[*p];
            *w++ = written;
            ++p;
        }
        if (p != run)
            last = p[-1]; // a mark or a Latin letter in last stands for no letter: its lowercase is no а or я
        if (p == end)
            break;
        const char16_t c = *p;
        if (c >= 0x500) {
            info |= Above;
            *w++ = c;
            last = 0;
            ++p;
            continue;
        }
        const quint32 e = entry[c];
        if (e & Break) {
            const qsizetype i = p - s;
            const qsizetype spanEnd = c == u'<' || c == u'_' ? ZazeProtectedSpan::spanEnd(s, i, n) : i + 1;
            if (spanEnd >= 0) {
                w = out + finishSegment(segment, p - segment, info, out, segmentOut - out, w - out);
                if (spanEnd == i + 1) {
                    *w++ = c; // a separator
                } else {
                    std::copy(p, s + spanEnd, w);
                    w += s + spanEnd - p;
                }
                p = segment = s + spanEnd;
                segmentOut = w;
                info = 0;
                last = 0;
                continue;
            }
        }
        info |= e;
        switch (Emit(e >> 16)) {
        case Emit::Single:
        case Emit::Other:
            *w++ = letter[c];
            last = 0;
            break;
        case Emit::Sign:
            break;
        case Emit::MergedYa: // two ي in a row are written as one (бий, ию)
            if (w == segmentOut || w[-1] != kYa)
                *w++ = kYa;
            last = c;
            break;
        case Emit::YaThen:
            if (w == segmentOut || w[-1] != kYa)
                *w++ = kYa;
            *w++ = letter[c];
            last = c;
            break;
        case Emit::Tse:
            *w++ = u'ت';
            *w++ = u'س';
            last = c;
            break;
        case Emit::Ye: {
            const char16_t lastLower = l.lower[last];
            if ((lastLower == u'а' || lastLower == u'я') && nextLetterIsVe(l, s, p - s + 1, n)
                && (w == segmentOut || w[-1] != kYa))
                *w++ = kYa;
            *w++ = u'ە';
            last = c;
            break;
        }
        }
        ++p;
    }
    w = out + finishSegment(segment, p - segment, info, out, segmentOut - out, w - out);
    flow.commitWrite(w - out);
}
