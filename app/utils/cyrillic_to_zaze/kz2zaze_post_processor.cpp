#include "app/utils/cyrillic_to_zaze/kz2zaze_post_processor.h"

#include "app/utils/cyrillic_to_zaze/kz2zaze_scan.h"
#include "app/utils/cyrillic_to_zaze/zaze_protected_span.h"
#include "app/utils/cyrillic_to_zaze/zaze_text_flow.h"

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

bool isArabicLetter(char16_t c)
{
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF);
}

bool isAsciiLetterOrDigit(char16_t c)
{
    return isAsciiDigit(c) || char16_t((c | 0x20) - u'a') < 26;
}

bool isGuillemet(char16_t c)
{
    return c == u'«' || c == u'»';
}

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
        // 3.5, 12:30, file.txt and X.509 keep their marks closed up: Zaze prose has no ASCII letters
        return !(i > 0 && isAsciiLetterOrDigit(s[i - 1]) && i + 1 < n && isAsciiLetterOrDigit(s[i + 1]));
    default:
        return false;
    }
}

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

bool isEmailLocalChar(char16_t c)
{
    return isAsciiLetterOrDigit(c) || c == u'.' || c == u'_' || c == u'%' || c == u'+' || c == u'-';
}

bool isDomainChar(char16_t c)
{
    return isAsciiLetterOrDigit(c) || c == u'-';
}

struct TextSpan {
    qsizetype start;
    qsizetype end;
};

// The first e-mail address whose "@" lies at or after from, its local part cut at from; {n, n} when there is none.
// The address ends with its last domain label, so a full stop after it still ends the sentence.
TextSpan nextEmailSpan(const char16_t *s, qsizetype from, qsizetype n)
{
    auto isAt = [](auto c) { return c == u'@'; };
    for (qsizetype at = Kz2ZazeScan::findFirst(s, from, n, isAt); at < n;
         at = Kz2ZazeScan::findFirst(s, at + 1, n, isAt)) {
        qsizetype start = at;
        while (start > from && isEmailLocalChar(s[start - 1]))
            --start;
        while (start < at && s[start] == u'.')
            ++start; // a full stop before the address ends the sentence before it
        qsizetype end = at + 1;
        for (qsizetype label = at + 1; start < at;) {
            qsizetype labelEnd = label;
            while (labelEnd < n && isDomainChar(s[labelEnd]))
                ++labelEnd;
            if (labelEnd == label)
                break;
            end = labelEnd;
            if (labelEnd == n || s[labelEnd] != u'.')
                break;
            label = labelEnd + 1;
        }
        if (end > at + 1)
            return {start, end};
    }
    return {n, n};
}

// Length of the Zaze year word (جىلى or جىل) at i, or 0; a following Arabic letter or digit makes it part of a
// longer word.
qsizetype yearWordAt(const char16_t *s, qsizetype i, qsizetype n)
{
    for (const std::u16string_view word : {kYearWord, kYearWordShort}) {
        const qsizetype end = i + qsizetype(word.size());
        if (end <= n && std::u16string_view(s + i, word.size()) == word
            && (end == n || (!isAsciiDigit(s[end]) && !isArabicLetter(s[end]))))
            return qsizetype(word.size());
    }
    return 0;
}

bool allTrimSpace(const char16_t *s, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i) {
        if (!isTrimSpace(s[i]))
            return false;
    }
    return true;
}

// The guillemets and the starts of protected spans: the quote steps copy everything else as it stands.
qsizetype nextQuoteEvent(const char16_t *s, qsizetype i, qsizetype n)
{
    return Kz2ZazeScan::findFirst(
        s, i, n, [](auto c) { return (c == u'«') | (c == u'»') | (c == u'<') | (c == u'_'); });
}

// Drops a guillemet that repeats the previous one with only whitespace between them («  « → «).
qsizetype collapseAdjacentQuotes(const char16_t *s, qsizetype n, char16_t *out)
{
    qsizetype o = 0;
    qsizetype copied = 0; // s[copied, i) is still to be copied
    char16_t lastGuillemet = 0;
    qsizetype lastGuillemetAt = 0;
    qsizetype afterGuillemet = 0;
    for (qsizetype i = nextQuoteEvent(s, 0, n); i < n; i = nextQuoteEvent(s, i, n)) {
        const qsizetype spanEnd = ZazeProtectedSpan::spanEnd(s, i, n);
        if (spanEnd >= 0) {
            i = spanEnd;
            lastGuillemet = 0;
            continue;
        }
        const char16_t c = s[i];
        if (!isGuillemet(c)) {
            ++i; // an underscore that starts no marker: copied with the rest
            continue;
        }
        if (lastGuillemet && !allTrimSpace(s, lastGuillemetAt + 1, i))
            lastGuillemet = 0;
        std::copy(s + copied, s + i, out + o);
        o += i - copied;
        copied = i + 1;
        lastGuillemetAt = i++;
        if (c == lastGuillemet) {
            o = afterGuillemet; // the whitespace since the first one goes too
            continue;
        }
        out[o++] = c;
        lastGuillemet = c;
        afterGuillemet = o;
    }
    std::copy(s + copied, s + n, out + o);
    return o + n - copied;
}

// Where the text first shows something other than whitespace outside the protected spans, or n.
qsizetype firstVisible(const char16_t *s, qsizetype n)
{
    for (qsizetype i = 0; i < n;) {
        const qsizetype spanEnd = ZazeProtectedSpan::spanEnd(s, i, n);
        if (spanEnd >= 0)
            i = spanEnd;
        else if (isTrimSpace(s[i]))
            ++i;
        else
            return i;
    }
    return n;
}

// Pairs « with », closing up the whitespace inside the pair; a stray » is dropped and an unmatched « removed.
qsizetype pairQuotes(const char16_t *s, qsizetype n, char16_t *out)
{
    std::vector<qsizetype> open;
    const qsizetype visible = firstVisible(s, n);
    qsizetype o = 0;
    qsizetype copied = 0; // s[copied, i) is still to be copied
    auto openQuote = [&](qsizetype &i) {
        open.push_back(o);
        out[o++] = u'«';
        while (i < n && isTrimSpace(s[i]))
            ++i;
    };
    for (qsizetype i = nextQuoteEvent(s, 0, n); i < n; i = nextQuoteEvent(s, i, n)) {
        const qsizetype spanEnd = ZazeProtectedSpan::spanEnd(s, i, n);
        if (spanEnd >= 0) {
            i = spanEnd;
            continue;
        }
        const char16_t c = s[i];
        if (!isGuillemet(c)) {
            ++i;
            continue;
        }
        std::copy(s + copied, s + i, out + o);
        o += i - copied;
        const bool seen = visible < i;
        ++i;
        if (c == u'«') {
            openQuote(i);
        } else if (!open.empty()) {
            while (o > 0 && isTrimSpace(out[o - 1]))
                --o;
            out[o++] = u'»';
            open.pop_back();
        } else if (!seen) {
            openQuote(i); // a text that starts with » means «
        }
        copied = i;
    }
    std::copy(s + copied, s + n, out + o);
    o += n - copied;
    if (open.empty())
        return o;
    qsizetype last = o - 1;
    while (last >= 0 && isTrimSpace(out[last]))
        --last;
    if (last == open.back()) {
        out[last] = u'»'; // a « that ends the text closes the quotation
        open.pop_back();
    }
    if (open.empty())
        return o;
    // Close up over the unmatched ones, a stretch at a time.
    qsizetype w = open.front();
    for (size_t k = 0; k < open.size(); ++k) {
        const qsizetype from = open[k] + 1;
        const qsizetype to = k + 1 < open.size() ? open[k + 1] : o;
        std::copy(out + from, out + to, out + w);
        w += to - from;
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
    postFixReplacer().apply(flow);
    // One look at the text for the triggers of the rarer steps (the steps themselves never add them).
    const char16_t *s = flow.data();
    const qsizetype n = flow.size();
    using Kz2ZazeScan::Lanes;
    Lanes guillemet {};
    Lanes degree {};
    Lanes semicolon {};
    Lanes jeem {};
    Lanes at {};
    Kz2ZazeScan::forBlocks(s, n, u'ا', [&](Kz2ZazeScan::Units c) {
        guillemet |= Lanes((c == u'«') | (c == u'»'));
        degree |= Lanes(c == u'°');
        semicolon |= Lanes(c == u'؛');
        jeem |= Lanes(c == u'ج');
        at |= Lanes(c == u'@');
    });
    bool spacedSemicolon = false;
    bool yearWord = false;
    if (Kz2ZazeScan::anyLane(semicolon | jeem)) {
        auto isEvent = [](auto c) { return (c == u'؛') | (c == u'ج'); };
        for (qsizetype i = Kz2ZazeScan::findFirst(s, 0, n, isEvent); i + 1 < n && !(spacedSemicolon && yearWord);
             i = Kz2ZazeScan::findFirst(s, i + 1, n, isEvent)) {
            if (s[i] == u'؛' && i > 0 && s[i - 1] == u' ' && s[i + 1] == u' ')
                spacedSemicolon = true;
            else if (s[i] == u'ج' && s[i + 1] == u'ى' && i + 2 < n && s[i + 2] == u'ل')
                yearWord = true;
        }
    }
    if (spacedSemicolon)
        joinSpacedSemicolons(flow);
    if (Kz2ZazeScan::anyLane(guillemet))
        normalizeQuotePairsAndSpacing(flow);
    // Leaves the text alone at once when nothing needs a change.
    normalizePunctuationSpacing(flow, Kz2ZazeScan::anyLane(at));
    if (Kz2ZazeScan::anyLane(degree))
        reorderPercentAndDegree(flow);
    if (yearWord)
        normalizeNumberYearHyphen(flow);
}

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
    const qsizetype n = flow.size();
    flow.commitWrite(collapseAdjacentQuotes(flow.data(), n, flow.beginWrite(n)));
    const qsizetype c = flow.size();
    flow.commitWrite(pairQuotes(flow.data(), c, flow.beginWrite(c)));
}

void Kz2ZazePostProcessor::normalizePunctuationSpacing(ZazeTextFlow &flow, bool mayHoldEmail)
{
    const char16_t *s = flow.data();
    const qsizetype n = flow.size();
    char16_t *out = nullptr; // written only once something changes
    qsizetype o = 0;
    qsizetype copied = 0; // once writing, s[copied, i) is still to be copied
    auto startWriting = [&](qsizetype i) {
        out = flow.beginWrite(n + n / 8 + 16);
        std::copy(s, s + i, out);
        o = copied = i;
    };
    // The marks, the starts of protected spans and of web addresses: every other unit stays as it is.
    auto isEvent = [](auto c) {
        return (c == u'!') | (c == u')') | (c == u'.') | (c == u':') | (c == u';') | (c == u'<') | (c == u'?')
            | (c == u'_') | ((c | 0x20) == u'h') | ((c | 0x20) == u'w') | (c == u'»') | (c == u'،') | (c == u'؛')
            | (c == u'؟');
    };
    // Every event is printable ASCII, » or Arabic punctuation; Zaze letters and spaces are neither.
    auto mayBeEvent
        = [](auto c) { return (decltype(c)(c - u'!') < 0x5A) | (c == u'»') | (decltype(c)(c - u'،') < 0x14); };
    auto next = [&](qsizetype from) { return Kz2ZazeScan::findFirst(s, from, n, mayBeEvent, isEvent); };
    // The next e-mail address, found once the previous one is passed. Every mark is an event, so the first event
    // inside an address copies all of it.
    TextSpan email = mayHoldEmail ? TextSpan {0, 0} : TextSpan {n, n};
    for (qsizetype i = next(0); i < n; i = next(i)) {
        if (email.end <= i)
            email = nextEmailSpan(s, i, n);
        if (email.start <= i) {
            i = email.end;
            continue;
        }
        const char16_t c = s[i];
        qsizetype skipEnd = -1;
        if (c == u'<' || c == u'_')
            skipEnd = ZazeProtectedSpan::spanEnd(s, i, n);
        else if (c == u'h' || c == u'H' || c == u'w' || c == u'W')
            skipEnd = urlSpanEnd(s, i, n);
        if (skipEnd >= 0) {
            i = skipEnd;
            continue;
        }
        if (!isSpacingMark(s, i, n)) {
            ++i;
            continue;
        }
        if (i > 0 && s[i - 1] == u' ' && !out)
            startWriting(i);
        const bool spaceAfter = c != u'»' && i + 1 < n && !isAllowedFollower(s[i + 1]) && s[i + 1] != u'<'
            && ZazeProtectedSpan::markerEnd(s, i + 1, n) < 0;
        if (spaceAfter && !out)
            startWriting(i);
        if (out) {
            std::copy(s + copied, s + i, out + o);
            o += i - copied;
            while (o > 0 && out[o - 1] == u' ')
                --o;
            // One unit more than the input for each inserted space: grow when the reserve runs out.
            const qsizetype need = o + 2 + (n - i - 1);
            if (need > flow.writeCapacity())
                out = flow.growWrite(need + n / 8, o);
            out[o++] = c;
            if (spaceAfter)
                out[o++] = u' ';
            copied = i + 1;
        }
        ++i;
    }
    if (!out)
        return;
    std::copy(s + copied, s + n, out + o);
    flow.commitWrite(o + n - copied);
}

void Kz2ZazePostProcessor::reorderPercentAndDegree(ZazeTextFlow &flow)
{
    const char16_t *s = flow.data();
    const qsizetype n = flow.size();
    char16_t *out = nullptr;
    auto isDegree = [](auto c) { return c == u'°'; };
    for (qsizetype i = Kz2ZazeScan::findFirst(s, 0, n, isDegree); i < n;
         i = Kz2ZazeScan::findFirst(s, i, n, isDegree)) {
        // The number before the sign: digit runs are separated by the signs, so no run serves two signs.
        qsizetype start = i;
        while (start > 0 && isAsciiDigit(s[start - 1]))
            --start;
        if (start == i) {
            ++i;
            continue;
        }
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
    qsizetype copied = 0;
    auto isEvent = [](auto c) { return (decltype(c)(c - u'0') < 10) | (c == u'<') | (c == u'_'); };
    for (qsizetype i = Kz2ZazeScan::findFirst(s, 0, n, isEvent); i < n; i = Kz2ZazeScan::findFirst(s, i, n, isEvent)) {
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
