/*
 * Prepares Cyrillic text for the letter conversion by tidying it while it is still Cyrillic. One
 * scan over the text sets flags, and these decide which passes run: decoding character references,
 * turning quotation marks into guillemets, writing century numerals as digits, and replacing Latin
 * lookalike letters. The word table is then applied whatever the flags say, and a last pass
 * hyphenates numbers with time units. The passes share one flow and each reads the text the
 * previous one left, so pointers and lengths must be fetched anew in each pass. Passes that keep
 * the length edit in place, while those that change it write a new text and commit its length.
 */
#include "app/utils/cyrillic_to_zaze/kz2zaze_pre_processor.h"

#include "app/utils/cyrillic_to_zaze/kz2zaze_scan.h"
#include "app/utils/cyrillic_to_zaze/kz2zaze_tables.h"
#include "app/utils/cyrillic_to_zaze/zaze_protected_span.h"
#include "app/utils/cyrillic_to_zaze/zaze_text_flow.h"
#include "app/utils/text/roman_numerals.h"

#include <QVarLengthArray>

using namespace Qt::StringLiterals;

namespace {

using ZazeProtectedSpan::isAsciiDigit;

// Guillemets count too, so marks already in the text are given a direction again. Of the curly
// marks, U+201C to U+201F are the double ones; the single ones, U+2018 and U+2019, stay out, which
// leaves apostrophes alone.
bool isQuotationMark(char16_t c)
{
    return c == u'"' || c == u'«' || c == u'»' || (c >= 0x201C && c <= 0x201F);
}

bool isTokenSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Compares exactly, including case. Taking the length left as n - i first keeps the view from
// reaching past the end of the text.
bool startsWith(const char16_t *s, qsizetype i, qsizetype n, std::u16string_view word)
{
    return n - i >= qsizetype(word.size()) && std::u16string_view(s + i, word.size()) == word;
}

// A range of at least five characters that begins with the word ғасыр (century), in any case.
bool startsWithCenturyWord(const Kz2ZazeTables &t, const char16_t *s, qsizetype length)
{
    // Tests the stem alone, so forms with an ending such as ғасырдың match as well. The length
    // test comes first because s[4] is read.
    return length >= 5 && t.lower(s[0]) == u'ғ' && t.lower(s[1]) == u'а' && t.lower(s[2]) == u'с'
        && t.lower(s[3]) == u'ы' && t.lower(s[4]) == u'р';
}

// The value of a Roman numeral in Latin or Cyrillic letters of either case, or -1.
int romanRangeValue(const char16_t *s, qsizetype length)
{
    // The limit is the size of the array below. It leaves room for the longest standard numeral,
    // MMMDCCCLXXXVIII (3888), which has 15 letters.
    if (length < 1 || length > 16)
        return -1;
    char16_t letters[16];
    for (qsizetype i = 0; i < length; ++i) {
        letters[i] = RomanNumerals::letterOf(s[i]);
        if (!letters[i])
            return -1;
    }
    return RomanNumerals::toIntValidated(letters, length);
}

// The code of a numeric character reference at i ("&#...;" or "&#x...;"), with its end; -1 when none.
qint64 numericReference(const char16_t *s, qsizetype i, qsizetype n, qsizetype &end)
{
    // The shortest reference, such as "&#9;", takes four characters, so s[i + 2] can be read
    // below. The caller has already found the ampersand at i.
    if (n - i < 4 || s[i + 1] != u'#')
        return -1;
    const bool hex = s[i + 2] == u'x' || s[i + 2] == u'X';
    const qsizetype start = i + (hex ? 3 : 2);
    qsizetype semicolon = -1;
    // The semicolon must come within ten places of start, which allows nine digits at most. Nine
    // hexadecimal digits are 36 bits, so value cannot overflow before the range test.
    for (qsizetype k = start; k < n && k <= start + 9; ++k) {
        if (s[k] == u';') {
            semicolon = k;
            break;
        }
    }
    // Covers both a missing semicolon (-1) and a reference without digits, such as "&#;" or
    // "&#x;".
    if (semicolon <= start)
        return -1;
    qint64 value = 0;
    for (qsizetype k = start; k < semicolon; ++k) {
        const char16_t c = s[k];
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return -1;
        value = value * (hex ? 16 : 10) + digit;
    }
    // Past the last Unicode code point. As with the other failures, end is left untouched, so the
    // caller's position does not move.
    if (value > 0x10FFFF)
        return -1;
    end = semicolon + 1;
    return value;
}

} // namespace

// The table is built on the first call and shared afterwards; C++ makes that initialisation
// thread-safe. Some words need an entry of their own for an inflected form, because the new stem
// takes another ending: қытайдың must give жуңгоның, where replacing the stem alone would leave
// жуңгодың.
const FastTrieReplacer &Kz2ZazePreProcessor::specialWordsReplacer()
{
    // Compound words written together in the source that Zaze spelling separates, Chinese-related words that
    // Zaze readers know by other names, and Russian spellings that the letter rules would otherwise mangle.
    static const FastTrieReplacer replacer(
        {
            {u"баспасөз"_s, u"баспа сөз"_s},
            {u"аспасөз"_s, u"аспа сөз"_s},
            {u"алғысөз"_s, u"алғы сөз"_s},
            {u"лғысөз"_s, u"лғы сөз"_s},
            {u"құпиясөз"_s, u"құпия сөз"_s},
            {u"ұпиясөз"_s, u"ұпия сөз"_s},
            {u"әлемтану"_s, u"әлем тану"_s},
            {u"лемтану"_s, u"лем тану"_s},
            {u"бүкіләлем"_s, u"бүкіл әлем"_s},
            {u"үкіләлем"_s, u"үкіл әлем"_s},
            {u"жасөспір"_s, u"жас өспір"_s},
            {u"асөспір"_s, u"ас өспір"_s},
            {u"қонақүй"_s, u"қонақ үй"_s},
            {u"көпміндет"_s, u"көп міндет"_s},
            {u"бұлшықет"_s, u"бұлшық ет"_s},
            {u"түпнұсқа"_s, u"түп нұсқа"_s},
            {u"толықметраж"_s, u"толық метраж"_s},
            {u"екіжүз"_s, u"екі жүз"_s},
            {u"аяқкиім"_s, u"аяқ киім"_s},
            {u"мақтансүй"_s, u"мақтан сүй"_s},
            {u"ұзақмерзім"_s, u"ұзақ мерзім"_s},
            {u"елорда"_s, u"ел орда"_s},
            {u"талтүс"_s, u"тал түс"_s},
            {u"таңсәрі"_s, u"таң сәрі"_s},
            {u"днқ"_s, u"DNA"_s, true},
            {u"ақш"_s, u"а қ ш"_s, true},
            {u"қытай тіл"_s, u"ханзу тіл"_s},
            {u"қытайдың"_s, u"жуңгоның"_s},
            {u"қытай"_s, u"жуңго"_s},
            {u"провинция"_s, u"олке"_s},
            {u"провинтсиа"_s, u"олке"_s},
            {u"цифр"_s, u"сифр"_s},
            {u"тсифр"_s, u"сифр"_s},
            {u"реакция"_s, u"реаксиа"_s},
            {u"реактсиа"_s, u"реаксиа"_s},
            {u"помидор"_s, u"памидор"_s},
            {u"қауіп"_s, u"қауп"_s},
            {u"лютті"_s, u"лютты"_s},
            {u"обилді"_s, u"обилды"_s},
            {u"вті"_s, u"вты"_s},
            {u"тивті"_s, u"тивты"_s},
            {u"триді"_s, u"триды"_s},
            {u"ониді"_s, u"ониды"_s},
            {u"сый"_s, u"си"_s},
            {u"тый"_s, u"ти"_s},
            {u"ия"_s, u"я"_s},
        },
        FastTrieReplacer::CaseMode::Insensitive);
    return replacer;
}

QString Kz2ZazePreProcessor::preProcess(const QString &text)
{
    ZazeTextFlow flow(text);
    run(flow);
    return flow.toString();
}

// The order matters. References are decoded first because they may yield quotation marks, digits
// or letters that later passes look for. Lookalikes are replaced before the word table is applied,
// so that a word typed with a Latin i can match its Cyrillic entry.
void Kz2ZazePreProcessor::run(ZazeTextFlow &flow)
{
    if (flow.size() == 0)
        return;
    Triggers triggers;
    scan(flow.data(), flow.size(), triggers);
    if (triggers.references)
        htmlDecodeLite(flow, triggers);
    if (triggers.quotes)
        normalizeQuotationMarks(flow);
    if (triggers.centuryWord) {
        normalizeCenturyRomanNumerals(flow);
        // The numerals just rewritten put digits into the text that the scan never saw. The flag
        // is set even when no numeral was replaced, which costs no more than an extra pass.
        triggers.digits = true;
    }
    if (triggers.romanLookalikes)
        normalizeRomanLookalikes(flow);
    specialWordsReplacer().apply(flow);
    if (triggers.digits)
        hyphenateNumberTimeUnits(flow);
}

// Flags are added to and never cleared, so the method can be called again on a few decoded
// characters without losing what the whole text showed.
void Kz2ZazePreProcessor::scan(const char16_t *s, qsizetype n, Triggers &triggers)
{
    using Kz2ZazeScan::Lanes;
    Lanes quote {};
    Lanes reference {};
    Lanes digit {};
    Lanes roman {};
    Lanes ghayn {};
    // The test that skips a block must cover every character tested after it: 0x21 + 0x9A is
    // U+00BB, the closing guillemet. A new trigger outside these ranges has to be added here too,
    // or blocks that hold nothing else will be passed over.
    Kz2ZazeScan::forBlocks(s, n, u'а', [&](Kz2ZazeScan::Units c) {
        // Most blocks hold letters and spaces only: every trigger is in U+0021 to U+00BB, a curly quotation
        // mark or ғ.
        if (!Kz2ZazeScan::anyLane(Lanes(
                (Kz2ZazeScan::Units(c - 0x21) < 0x9B) | (Kz2ZazeScan::Units(c - 0x201C) < 4) | ((c | 1) == u'ғ'))))
            return;
        quote |= Lanes((c == u'"') | (c == u'«') | (c == u'»') | (Kz2ZazeScan::Units(c - 0x201C) < 4));
        reference |= Lanes(c == u'&');
        digit |= Lanes(Kz2ZazeScan::Units(c - u'0') < 10);
        // Setting bit 0x20 folds the case: I (0x49) becomes i (0x69), and X (0x58) becomes x
        // (0x78).
        roman |= Lanes(((c | 0x20) == u'i') | ((c | 0x20) == u'x'));
        ghayn |= Lanes((c | 1) == u'ғ'); // Ғ is U+0492, ғ U+0493
    });
    triggers.quotes |= Kz2ZazeScan::anyLane(quote);
    triggers.references |= Kz2ZazeScan::anyLane(reference);
    triggers.digits |= Kz2ZazeScan::anyLane(digit);
    triggers.romanLookalikes |= Kz2ZazeScan::anyLane(roman);
    triggers.ghayn |= Kz2ZazeScan::anyLane(ghayn);
    // Looking for the whole word is the dearer test, so it waits until a ғ has been seen. For the
    // one or two units of a decoded reference it cannot succeed, which is why htmlDecodeLite
    // repeats it on the full text.
    if (triggers.ghayn && !triggers.centuryWord)
        triggers.centuryWord = hasCenturyWord(s, n);
}

// Jumps from one ғ to the next and compares five letters there. The condition i + 4 < n keeps
// those letters inside the text and also ends the loop when no ғ is left. A match in the middle of
// a word counts, since the result merely decides whether the numeral pass runs.
bool Kz2ZazePreProcessor::hasCenturyWord(const char16_t *s, qsizetype n)
{
    const Kz2ZazeTables &t = Kz2ZazeTables::instance();
    auto isGhayn = [](auto c) { return (c | 1) == u'ғ'; };
    for (qsizetype i = Kz2ZazeScan::findFirst(s, 0, n, isGhayn); i + 4 < n;
         i = Kz2ZazeScan::findFirst(s, i + 1, n, isGhayn)) {
        if (startsWithCenturyWord(t, s + i, 5))
            return true;
    }
    return false;
}

// Decodes in one pass and does not look at its own output again, so "&amp;lt;" becomes "&lt;" and
// not "<". Names match in lower case, and an ampersand that starts no known reference stays as it
// is.
void Kz2ZazePreProcessor::htmlDecodeLite(ZazeTextFlow &flow, Triggers &triggers)
{
    static constexpr struct {
        std::u16string_view name;
        char16_t character;
    } kNamed[] = {
        {u"&nbsp;", u' '}, {u"&amp;", u'&'}, {u"&quot;", u'"'}, {u"&apos;", u'\''}, {u"&lt;", u'<'}, {u"&gt;", u'>'}};
    const char16_t *s = flow.data();
    const qsizetype n = flow.size();
    auto isAmpersand = [](auto c) { return c == u'&'; };
    char16_t *out = nullptr; // written from the first reference on; every one is at least as long as its character
    qsizetype o = 0;
    bool decodedCyrillic = false;
    qsizetype copied = 0;
    // The text before copied has already been dealt with. Everything from there to the next
    // reference is written in one piece, including ampersands that decoded to nothing.
    for (qsizetype i = Kz2ZazeScan::findFirst(s, 0, n, isAmpersand); i < n;
         i = Kz2ZazeScan::findFirst(s, i, n, isAmpersand)) {
        char16_t decoded[2];
        int length = 0;
        qsizetype end = i;
        for (const auto &named : kNamed) {
            if (startsWith(s, i, n, named.name)) {
                decoded[length++] = named.character;
                end = i + qsizetype(named.name.size());
                break;
            }
        }
        if (!length) {
            const qint64 code = numericReference(s, i, n, end);
            // Characters beyond U+FFFF need two UTF-16 units: "&#128512;" gives 0xD83D and 0xDE00.
            if (code > 0xFFFF) {
                decoded[length++] = QChar::highSurrogate(char32_t(code));
                decoded[length++] = QChar::lowSurrogate(char32_t(code));
            } else if (code >= 0) {
                decoded[length++] = char16_t(code);
            }
        }
        if (!length) {
            ++i;
            continue;
        }
        if (!out)
            out = flow.beginWrite(n);
        std::copy(s + copied, s + i, out + o);
        o += i - copied;
        scan(decoded, length, triggers); // only decoded characters can add triggers
        decodedCyrillic |= decoded[0] >= 0x400 && decoded[0] <= 0x4FF;
        std::copy(decoded, decoded + length, out + o);
        o += length;
        copied = i = end;
    }
    if (!out)
        return;
    std::copy(s + copied, s + n, out + o);
    flow.commitWrite(o + n - copied);
    // If ғ is written as "&#1171;" and followed by plain асыр, neither the source nor the decoded
    // letter alone shows the word. The check therefore reads the committed text through the flow,
    // not through s.
    if (decodedCyrillic && triggers.ghayn && !triggers.centuryWord) // a decoded letter may complete the century word
        triggers.centuryWord = hasCenturyWord(flow.data(), flow.size());
}

// Chooses the direction of each mark from the character before it, without counting pairs: in
// "сөз" the first mark has nothing before it and opens, the last follows з and closes. One unit
// replaces one unit, so positions stay valid.
void Kz2ZazePreProcessor::normalizeQuotationMarks(ZazeTextFlow &flow)
{
    const char16_t *s = flow.data();
    const qsizetype n = flow.size();
    char16_t *out = nullptr; // the text itself, made writable at the first change
    // A mark opens after the start, whitespace or an opening bracket; a protected span counts as what stood
    // before it.
    qsizetype spanEnd = -1;
    bool haveBeforeSpan = false;
    char16_t beforeSpan = 0;
    auto isEvent = [](auto c) {
        return (c == u'"') | (c == u'«') | (c == u'»') | (decltype(c)(c - 0x201C) < 4) | (c == u'<') | (c == u'_');
    };
    for (qsizetype i = Kz2ZazeScan::findFirst(s, 0, n, isEvent); i < n; i = Kz2ZazeScan::findFirst(s, i, n, isEvent)) {
        // Holds when the mark directly follows a span. The character before the span then decides,
        // so a mark after a span at the very start of the text still opens. Adjacent spans pass
        // the same character along.
        const bool afterSpan = i == spanEnd;
        const bool havePrevious = afterSpan ? haveBeforeSpan : i > 0;
        const char16_t previous = afterSpan ? beforeSpan : i > 0 ? s[i - 1] : 0;
        const qsizetype end = ZazeProtectedSpan::spanEnd(s, i, n);
        if (end >= 0) {
            haveBeforeSpan = havePrevious;
            beforeSpan = previous;
            spanEnd = i = end;
            continue;
        }
        const char16_t c = s[i];
        if (isQuotationMark(c)) {
            const bool opens = !havePrevious || isTokenSpace(previous) || previous == u'(' || previous == u'-'
                || previous == u'[' || previous == u'{' || previous == u'—';
            const char16_t mark = opens ? u'«' : u'»';
            if (mark != c) {
                if (!out) {
                    // Reading goes on through the pointer that is written to, so both work on the
                    // same text from here on.
                    out = flow.editInPlace();
                    s = out;
                }
                out[i] = mark;
            }
        }
        ++i;
    }
}

void Kz2ZazePreProcessor::normalizeCenturyRomanNumerals(ZazeTextFlow &flow)
{
    const Kz2ZazeTables &t = Kz2ZazeTables::instance();
    const char16_t *s = flow.data();
    const qsizetype n = flow.size();
    auto tokenEnd = [&](qsizetype i) {
        while (i < n && !isTokenSpace(s[i]) && !ZazeProtectedSpan::isSpanStart(s, i, n))
            ++i;
        return i;
    };
    // A numeral of one letter becomes up to four digits and a hyphen, but only before a word of five letters.
    char16_t *out = flow.beginWrite(2 * n + 16);
    qsizetype o = 0;
    qsizetype copied = 0;
    bool changed = false;
    // Writes the untouched text since the last replacement, then the number. Whatever lies between
    // begin and end is dropped, and calls must come in text order because copied only moves
    // forward.
    auto replaceRange = [&](qsizetype begin, qsizetype end, int value, bool hyphen) {
        std::copy(s + copied, s + begin, out + o);
        o += begin - copied;
        const QString digits = QString::number(value);
        const char16_t *d = reinterpret_cast<const char16_t *>(digits.constData());
        std::copy(d, d + digits.size(), out + o);
        o += digits.size();
        if (hyphen)
            out[o++] = u'-';
        copied = end;
        changed = true;
    };
    for (qsizetype i = 0; i < n;) {
        if (isTokenSpace(s[i])) {
            ++i;
            continue;
        }
        const qsizetype spanEnd = ZazeProtectedSpan::spanEnd(s, i, n);
        if (spanEnd >= 0) {
            i = spanEnd;
            continue;
        }
        const qsizetype end = tokenEnd(i);
        const qsizetype hyphen = std::find(s + i, s + end, u'-') - s;
        // When the token has no hyphen, find returns end, and a leading hyphen leaves no numeral
        // before it; both fail this test. The range passed on stops at the hyphen, so the existing
        // one is kept and none is added.
        if (hyphen > i && hyphen < end && startsWithCenturyWord(t, s + hyphen + 1, end - hyphen - 1)) {
            const int value = romanRangeValue(s + i, hyphen - i);
            if (value > 0)
                replaceRange(i, hyphen, value, false); // XIX-ғасырдың: 19-ғасырдың
            i = end;
            continue;
        }
        const int value = romanRangeValue(s + i, end - i);
        if (value > 0) {
            // Any run of whitespace is skipped, line breaks included, and one hyphen takes its
            // place. The span test below keeps the numeral from being joined to protected text.
            qsizetype next = end;
            while (next < n && isTokenSpace(s[next]))
                ++next;
            if (next < n && !ZazeProtectedSpan::isSpanStart(s, next, n)
                && startsWithCenturyWord(t, s + next, tokenEnd(next) - next)) {
                replaceRange(i, next, value, true); // XIX ғасыр: 19-ғасыр
                i = next;
                continue;
            }
        }
        i = end;
    }
    if (!changed)
        return;
    std::copy(s + copied, s + n, out + o);
    flow.commitWrite(o + n - copied);
}

// Turns a Latin i or x into its Cyrillic twin when it touches a Cyrillic letter. In "аxi" just the
// x changes: the i has a Latin neighbour in the original, though it would have a Cyrillic one if x
// were replaced at once.
void Kz2ZazePreProcessor::normalizeRomanLookalikes(ZazeTextFlow &flow)
{
    const char16_t *s = flow.data();
    const qsizetype n = flow.size();
    // The neighbours decide before anything changes (a replaced neighbour is Cyrillic, the original is not), so
    // the places are gathered first and changed where they stand afterwards.
    QVarLengthArray<qsizetype, 64> places;
    auto isLookalike = [](auto c) { return ((c | 0x20) == u'i') | ((c | 0x20) == u'x'); };
    for (qsizetype i = Kz2ZazeScan::findFirst(s, 0, n, isLookalike); i < n;
         i = Kz2ZazeScan::findFirst(s, i + 1, n, isLookalike)) {
        if ((i > 0 && Kz2ZazeTables::isCyrillic(s[i - 1])) || (i + 1 < n && Kz2ZazeTables::isCyrillic(s[i + 1])))
            places.append(i);
    }
    if (places.isEmpty())
        return;
    char16_t *out = flow.editInPlace();
    for (const qsizetype i : places) {
        const char16_t c = out[i];
        out[i] = c == u'I' ? u'І' : c == u'X' ? u'Х' : c == u'i' ? u'і' : u'х';
    }
}

// Replaces the single space between a number and a time unit with a hyphen. In "2024 жыл" the
// digits end at i = 4, the run is four long, and the space at 4 becomes the hyphen of "2024-жыл".
void Kz2ZazePreProcessor::hyphenateNumberTimeUnits(ZazeTextFlow &flow)
{
    const Kz2ZazeTables &t = Kz2ZazeTables::instance();
    const char16_t *s = flow.data();
    const qsizetype n = flow.size();
    char16_t *out = nullptr; // the text itself, made writable at the first change
    // A unit must not run on into another letter or digit, so жыл does not match the beginning of
    // жылдар; a comma or a full stop may follow.
    auto endsWord = [](char16_t c) {
        return !isAsciiDigit(c) && !Kz2ZazeTables::isCyrillic(c)
            && !((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'));
    };
    // The cast back to the type of c is needed: with char16_t the difference is an int, and a
    // space would give a negative number that passes the test. Cast back, it wraps to a large
    // value.
    auto isDigit = [](auto c) { return decltype(c)(c - u'0') < 10; };
    for (qsizetype i = Kz2ZazeScan::findFirst(s, 0, n, isDigit); i < n; i = Kz2ZazeScan::findFirst(s, i, n, isDigit)) {
        const qsizetype start = i;
        while (i < n && isAsciiDigit(s[i]))
            ++i;
        // Testing i + 1 first makes both s[i] and s[i + 1] readable. The position already stands
        // behind the digits, so the search moves on.
        if (i + 1 >= n || s[i] != u' ')
            continue;
        // The word itself, not its lowercase, picks the list: a capitalised word starts something new.
        for (const std::u16string &unit : t.timeUnits(s[i + 1])) {
            const qsizetype end = i + 1 + qsizetype(unit.size());
            if (!startsWith(s, i + 1, n, unit) || (end < n && !endsWord(s[end])))
                continue;
            // Only a year of four digits is joined to жыл; "10 жыл" (ten years) is a duration.
            const bool year = unit == u"жыл" || unit == u"жылы";
            if (!year || i - start == 4) {
                if (!out) {
                    out = flow.editInPlace();
                    s = out;
                }
                out[i] = u'-';
            }
            // Skips the unit even when a duration was left unchanged, since the match has settled
            // this number.
            i = end;
            break;
        }
    }
}
