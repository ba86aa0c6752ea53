/*
 * Tidies text already converted to Zaze: fixed word replacements first, then quotation marks,
 * spacing around punctuation, degree signs, and the hyphen or space between a number and the year
 * word. run looks through the text for the characters that the rarer steps need and skips those
 * steps without them. Each step reads its text from the shared ZazeTextFlow and commits a new
 * version to it, so each works on the result of the one before. The quote, spacing and year steps
 * leave protected spans untouched.
 */
#include "app/utils/kz2zaze_post_processor.h"

#include "app/utils/zaze_protected_span.h"
#include "app/utils/zaze_text_flow.h"

#include <vector>

using namespace Qt::StringLiterals;

namespace {

using ZazeProtectedSpan::isAsciiDigit;

constexpr std::u16string_view kYearWord = u"جىلى";
constexpr std::u16string_view kYearWordShort = u"جىل";

bool isTrimSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0x00A0 || c == 0x2009 || c == 0x202F;
}

// Above the guillemets and not one of the spaces: no step of this file treats it specially but by its class.
bool isPlainZaze(char16_t c)
{
    // The two spaces above » have to be left out, or the quote loops would copy them at once and
    // isTrimSpace would not get to see them.
    return c > 0xBB && c != 0x2009 && c != 0x202F;
}

bool isArabicLetter(char16_t c)
{
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF);
}

bool isGuillemet(char16_t c)
{
    return c == u'«' || c == u'»';
}

// Marks that close up to the word before them. normalizePunctuationSpacing also puts a space after
// them where one is needed, except after ».
bool isSpacingMark(const char16_t *s, qsizetype i, qsizetype n)
{
    switch (s[i]) {
    case u'!':
    case u')':
    case u';':
    case u'?':
    case u'»':
    case u'،':
    case u'؛':
    case u'؟':
        return true;
    case u'.':
    case u':':
        // 3.5 and 12:30 keep their marks closed up
        return !(i > 0 && isAsciiDigit(s[i - 1]) && i + 1 < n && isAsciiDigit(s[i + 1]));
    default:
        return false;
    }
}

// What may directly follow a mark without a space between, so that "?!" and ".)" stay together.
bool isAllowedFollower(char16_t c)
{
    switch (c) {
    case u'\t':
    case u'\n':
    case u'\r':
    case u' ':
    case u'!':
    case u'"':
    case u'%':
    case u'\'':
    case u')':
    case u'-':
    case u'.':
    case u':':
    case u';':
    case u'?':
    case u']':
    case u'}':
    case u'»':
    case u'،':
    case u'؛':
    case u'؟':
        return true;
    default:
        return false;
    }
}

bool startsWithAsciiCaseless(const char16_t *s, qsizetype i, qsizetype n, std::string_view prefix)
{
    if (n - i < qsizetype(prefix.size()))
        return false;
    for (size_t k = 0; k < prefix.size(); ++k) {
        char16_t c = s[i + k];
        if (c >= u'A' && c <= u'Z')
            c += u'a' - u'A';
        if (c != char16_t(prefix[k]))
            return false;
    }
    return true;
}

// End of a web address starting at i, or -1: its full stops and colons are not sentence punctuation.
qsizetype urlSpanEnd(const char16_t *s, qsizetype i, qsizetype n)
{
    const bool url = (startsWithAsciiCaseless(s, i, n, "http://") && n - i > 7)
        || startsWithAsciiCaseless(s, i, n, "https://") || (startsWithAsciiCaseless(s, i, n, "www.") && n - i > 4);
    if (!url)
        return -1;
    qsizetype j = i;
    while (j < n) {
        const char16_t c = s[j];
        if (c == u'\t' || c == u'\n' || c == u'\r' || c == u' ' || c == u'"' || c == u'\'' || c == u')' || c == u'<'
            || c == u'>' || c == u'«' || c == u'»')
            break;
        ++j;
    }
    return j;
}

// Length of the Zaze year word (جىلى or جىل) at i, or 0; a following Arabic letter or digit makes it part of a
// longer word.
qsizetype yearWordAt(const char16_t *s, qsizetype i, qsizetype n)
{
    // The check on the next character keeps جىل from matching inside جىلى, so the length is that
    // of the whole word, 4 or 3.
    for (const std::u16string_view word : {kYearWord, kYearWordShort}) {
        const qsizetype end = i + qsizetype(word.size());
        if (end <= n && std::u16string_view(s + i, word.size()) == word
            && (end == n || (!isAsciiDigit(s[end]) && !isArabicLetter(s[end]))))
            return qsizetype(word.size());
    }
    return 0;
}

// Drops a guillemet that repeats the previous one with only whitespace between them («  « → «).
qsizetype collapseAdjacentQuotes(const char16_t *s, qsizetype n, char16_t *out)
{
    // afterGuillemet remembers the output length just behind the last guillemet. For «, a space
    // and another «, it is 1 while o has reached 2; setting o back to 1 drops the second mark
    // together with the space. Different marks in a row, as in «», are kept.
    qsizetype o = 0;
    char16_t lastGuillemet = 0;
    qsizetype afterGuillemet = 0;
    for (qsizetype i = 0; i < n;) {
        if (isPlainZaze(s[i])) {
            out[o++] = s[i++];
            lastGuillemet = 0;
            continue;
        }
        const qsizetype spanEnd = ZazeProtectedSpan::spanEnd(s, i, n);
        if (spanEnd >= 0) {
            std::copy(s + i, s + spanEnd, out + o);
            o += spanEnd - i;
            i = spanEnd;
            lastGuillemet = 0;
            continue;
        }
        const char16_t c = s[i++];
        if (isGuillemet(c)) {
            if (c == lastGuillemet) {
                o = afterGuillemet; // the whitespace since the first one goes too
                continue;
            }
            out[o++] = c;
            lastGuillemet = c;
            afterGuillemet = o;
            continue;
        }
        out[o++] = c;
        if (!isTrimSpace(c))
            lastGuillemet = 0;
    }
    return o;
}

// Pairs « with », closing up the whitespace inside the pair; a stray » is dropped and an unmatched « removed.
qsizetype pairQuotes(const char16_t *s, qsizetype n, char16_t *out)
{
    // Output positions of each « still waiting for its », in ascending order. They stay valid
    // because later trimming stops at a «, which is not whitespace.
    std::vector<qsizetype> open;
    // Set once something other than whitespace has been read; until then a » with nothing open
    // starts a quotation. A protected span does not set it.
    bool seen = false;
    qsizetype o = 0;
    auto openQuote = [&](qsizetype &i) {
        open.push_back(o);
        out[o++] = u'«';
        while (i < n && isTrimSpace(s[i]))
            ++i;
    };
    for (qsizetype i = 0; i < n;) {
        if (isPlainZaze(s[i])) {
            out[o++] = s[i++];
            seen = true;
            continue;
        }
        const qsizetype spanEnd = ZazeProtectedSpan::spanEnd(s, i, n);
        if (spanEnd >= 0) {
            std::copy(s + i, s + spanEnd, out + o);
            o += spanEnd - i;
            i = spanEnd;
            continue;
        }
        const char16_t c = s[i++];
        if (c == u'«') {
            openQuote(i);
        } else if (c == u'»') {
            if (!open.empty()) {
                // Trimming works on the output, since the whitespace before » has already been
                // copied. It cannot go past the matching «.
                while (o > 0 && isTrimSpace(out[o - 1]))
                    --o;
                out[o++] = u'»';
                open.pop_back();
            } else if (!seen) {
                openQuote(i); // a text that starts with » means «
            }
        } else {
            out[o++] = c;
        }
        if (!isTrimSpace(c))
            seen = true;
    }
    if (open.empty())
        return o;
    qsizetype last = o - 1;
    while (last >= 0 && isTrimSpace(out[last]))
        --last;
    if (last == open.back()) {
        out[last] = u'»'; // a « that ends the text closes the quotation
        open.pop_back();
    }
    // Everything before the first position left in open is already in place, so the shifting
    // starts there. With open at 2 and 5 and o at 8, the units at 3, 4, 6 and 7 move to 2 through
    // 5 and w ends at 6.
    qsizetype w = open.empty() ? o : open.front();
    size_t next = 0;
    for (qsizetype r = w; r < o; ++r) {
        if (next < open.size() && r == open[next]) {
            ++next;
            continue;
        }
        out[w++] = out[r];
    }
    return w;
}

} // namespace

const FastTrieReplacer &Kz2ZazePostProcessor::postFixReplacer()
{
    // Word forms that only the Zaze spelling shows: glued compounds, names and doubled ي.
    static const FastTrieReplacer replacer(
        {
            {u"قىتايدىڭ"_s, u"جۇڭگونىڭ"_s},
            {u"قىتاي ءتىل"_s, u"حانزۋ ءتىل"_s},
            {u"قىتاي"_s, u"جۇڭگو"_s},
            {u"پروۆينتسيا"_s, u"ولكە"_s},
            {u"ءقوناقۇي"_s, u"قوناق ءۇي"_s},
            {u"تسيفر"_s, u"سيفر"_s},
            {u"كوپمىندەت"_s, u"كوپ مىندەت"_s},
            {u"بۇلشىقەت"_s, u"بۇلشىق ەت"_s},
            {u"ءتۇپنۇسقا"_s, u"ءتۇپ نۇسقا"_s},
            {u"رەاكتسيا"_s, u"رەاكسيا"_s},
            {u"تولىقمەتراج"_s, u"تولىق مەتراج"_s},
            {u"ەكىجۇز"_s, u"ەكى ءجۇز"_s},
            {u"اياقكيىم"_s, u"اياق كيىم"_s},
            {u"پوميدور"_s, u"پاميدور"_s},
            {u"ماقتانسۇي"_s, u"ماقتان سۇي"_s},
            {u"ۇزاقمەرزىم"_s, u"ۇزاق مەرزىم"_s},
            {u"ءقاۋپ"_s, u"قاۋپ"_s},
            {u"ءمۇعالىم"_s, u"مۇعالىم"_s},
            {u"ءمۋعالىم"_s, u"مۇعالىم"_s},
            {u"ييا"_s, u"يا"_s},
            {u"ييۋ"_s, u"يۋ"_s},
            {u"يي"_s, u"ي"_s},
        },
        FastTrieReplacer::CaseMode::Sensitive);
    return replacer;
}

QString Kz2ZazePostProcessor::postProcess(const QString &text)
{
    ZazeTextFlow flow(text);
    run(flow);
    return flow.toString();
}

void Kz2ZazePostProcessor::run(ZazeTextFlow &flow)
{
    if (flow.size() == 0)
        return;
    // Has to come before the pointer and length are taken, because a replacement may change the
    // text and its length.
    postFixReplacer().apply(flow);
    // One look at the text for the triggers of the rarer steps (the steps themselves never add them), with
    // plain comparisons that the compiler can run over many characters at a time.
    const char16_t *s = flow.data();
    const qsizetype n = flow.size();
    unsigned guillemet = 0;
    unsigned degree = 0;
    unsigned semicolon = 0;
    unsigned jeem = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        guillemet |= (c == u'«') | (c == u'»');
        degree |= c == u'°';
        semicolon |= c == u'؛';
        jeem |= c == u'ج';
    }
    bool spacedSemicolon = false;
    bool yearWord = false;
    // Starts at 1 and stops before the last unit, so both neighbours can be read. The test for ج,
    // ى, ل finds both forms of the year word, as both begin with it.
    for (qsizetype i = 1; (semicolon || jeem) && i + 1 < n; ++i) {
        if (s[i] == u'؛' && s[i - 1] == u' ' && s[i + 1] == u' ')
            spacedSemicolon = true;
        else if (s[i - 1] == u'ج' && s[i] == u'ى' && s[i + 1] == u'ل')
            yearWord = true;
    }
    if (spacedSemicolon)
        joinSpacedSemicolons(flow);
    // Quotes come before punctuation: pairing can turn a » into a «, and the next step treats » as
    // a mark and « as an ordinary character.
    if (guillemet)
        normalizeQuotePairsAndSpacing(flow);
    normalizePunctuationSpacing(flow); // leaves the text alone at once when nothing needs a change
    if (degree)
        reorderPercentAndDegree(flow);
    if (yearWord)
        normalizeNumberYearHyphen(flow);
}

// Drops the space on both sides of a ؛. normalizePunctuationSpacing runs afterwards and puts one
// back behind the mark where the next character calls for it.
void Kz2ZazePostProcessor::joinSpacedSemicolons(ZazeTextFlow &flow)
{
    const char16_t *s = flow.data();
    const qsizetype n = flow.size();
    char16_t *out = flow.beginWrite(n);
    qsizetype o = 0;
    for (qsizetype i = 0; i < n;) {
        if (s[i] == u' ' && i + 2 < n && s[i + 1] == u'؛' && s[i + 2] == u' ') {
            out[o++] = u'؛';
            i += 3;
        } else {
            out[o++] = s[i++];
        }
    }
    flow.commitWrite(o);
}

void Kz2ZazePostProcessor::normalizeQuotePairsAndSpacing(ZazeTextFlow &flow)
{
    // Both passes write at most one unit for each unit read, so a buffer of the current size is
    // enough. Repeats go first, so that a doubled « is not taken for a nested quotation; the size
    // is read again because that pass may shorten the text.
    const qsizetype n = flow.size();
    flow.commitWrite(collapseAdjacentQuotes(flow.data(), n, flow.beginWrite(n)));
    const qsizetype c = flow.size();
    flow.commitWrite(pairQuotes(flow.data(), c, flow.beginWrite(c)));
}

void Kz2ZazePostProcessor::normalizePunctuationSpacing(ZazeTextFlow &flow)
{
    const char16_t *s = flow.data();
    const qsizetype n = flow.size();
    char16_t *out = nullptr; // written only once something changes
    qsizetype o = 0;
    // Copies the part already passed, so that writing can begin in the middle. Until it is called
    // the text is just read, and if nothing changes there is nothing to commit.
    auto startWriting = [&](qsizetype i) {
        out = flow.beginWrite(n + n / 8 + 16);
        std::copy(s, s + i, out);
        o = i;
    };
    for (qsizetype i = 0; i < n;) {
        const char16_t c = s[i];
        // The range left out, 0x60C to 0x61F, holds ، ؛ and ؟, which isSpacingMark has to see.
        if (c > 0x61F || (c > 0xBB && c < 0x60C)) { // letters: no mark, no span, no address
            if (out)
                out[o++] = c;
            ++i;
            continue;
        }
        qsizetype skipEnd = -1;
        if (c == u'<' || c == u'_')
            skipEnd = ZazeProtectedSpan::spanEnd(s, i, n);
        else if (c == u'h' || c == u'H' || c == u'w' || c == u'W')
            skipEnd = urlSpanEnd(s, i, n);
        if (skipEnd >= 0) {
            if (out) {
                std::copy(s + i, s + skipEnd, out + o);
                o += skipEnd - i;
            }
            i = skipEnd;
            continue;
        }
        if (!isSpacingMark(s, i, n)) {
            if (out)
                out[o++] = c;
            ++i;
            continue;
        }
        if (i > 0 && s[i - 1] == u' ' && !out)
            startWriting(i);
        if (out) {
            while (o > 0 && out[o - 1] == u' ')
                --o;
        }
        // A full stop between two letters gets a space after it, while one at the end of the text,
        // before an allowed follower or before a marker does not.
        const bool spaceAfter = c != u'»' && i + 1 < n && !isAllowedFollower(s[i + 1]) && s[i + 1] != u'<'
            && ZazeProtectedSpan::markerEnd(s, i + 1, n) < 0;
        if (spaceAfter && !out)
            startWriting(i);
        if (out) {
            // One unit more than the input for each inserted space: grow when the reserve runs out.
            const qsizetype need = o + 2 + (n - i - 1);
            if (need > flow.writeCapacity())
                out = flow.growWrite(need + n / 8, o);
            out[o++] = c;
            if (spaceAfter)
                out[o++] = u' ';
        }
        ++i;
    }
    if (out)
        flow.commitWrite(o);
}

// Acts on ° alone. The length does not change: 25°C and °C25 are both four units, so the result
// goes over a copy of the text at the same offsets. A Cyrillic С or с after the sign counts as
// Celsius too and is written as Latin C.
void Kz2ZazePostProcessor::reorderPercentAndDegree(ZazeTextFlow &flow)
{
    const char16_t *s = flow.data();
    const qsizetype n = flow.size();
    char16_t *out = nullptr;
    for (qsizetype i = 0; i < n;) {
        if (!isAsciiDigit(s[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < n && isAsciiDigit(s[i]))
            ++i;
        if (i >= n || s[i] != u'°')
            continue;
        // Right to left, the sign reads first: 25°C becomes °C25 so that it shows as 25°C.
        const bool celsius
            = i + 1 < n && (s[i + 1] == u'C' || s[i + 1] == u'c' || s[i + 1] == u'С' || s[i + 1] == u'с');
        if (!out) {
            out = flow.beginWrite(n);
            std::copy(s, s + n, out);
        }
        qsizetype o = start;
        out[o++] = u'°';
        if (celsius)
            out[o++] = u'C';
        std::copy(s + start, s + i, out + o);
        i += celsius ? 2 : 1;
    }
    if (out)
        flow.commitWrite(n);
}

void Kz2ZazePostProcessor::normalizeNumberYearHyphen(ZazeTextFlow &flow)
{
    const char16_t *s = flow.data();
    const qsizetype n = flow.size();
    char16_t *out = nullptr;
    qsizetype o = 0;
    // Source position up to which the text has been written; the stretch between two corrections
    // is copied in one go.
    qsizetype copied = 0;
    for (qsizetype i = 0; i < n;) {
        if (s[i] > u'_' || s[i] < u'0') { // neither a digit nor a span start
            ++i;
            continue;
        }
        const qsizetype spanEnd = ZazeProtectedSpan::spanEnd(s, i, n);
        if (spanEnd >= 0) {
            i = spanEnd;
            continue;
        }
        if (!isAsciiDigit(s[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < n && isAsciiDigit(s[i]))
            ++i;
        const qsizetype separator = i;
        qsizetype word = i;
        // The separator is one hyphen or a run of whitespace. A number that touches the word
        // directly has neither and is left alone.
        if (i < n && s[i] == u'-') {
            word = i + 1;
        } else {
            while (word < n && isTrimSpace(s[word]))
                ++word;
            if (word == separator)
                continue;
        }
        const qsizetype yearLength = yearWordAt(s, word, n);
        if (!yearLength) {
            i = word;
            continue;
        }
        // A four-digit year is joined to its word (2024-جىلى); other counts are years of duration, kept apart.
        const char16_t wanted = i - start == 4 ? u'-' : u' ';
        // For "2024 جىلى" the separator is at 4 and the word at 5: the digits are copied, the
        // hyphen written and copied set to 5. For "10-جىل" the hyphen becomes a space. A separator
        // of one or more units becomes a single one, so n units are enough.
        if (word - separator != 1 || s[separator] != wanted) {
            if (!out)
                out = flow.beginWrite(n);
            std::copy(s + copied, s + separator, out + o);
            o += separator - copied;
            out[o++] = wanted;
            copied = word;
        }
        i = word + yearLength;
    }
    if (!out)
        return;
    std::copy(s + copied, s + n, out + o);
    flow.commitWrite(o + n - copied);
}
