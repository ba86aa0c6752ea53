/*
 * Splits a text into sentences and converts those that read as Kazakh, copying the others as they
 * stand. convert jumps between event characters and closes a piece at a line break or sentence
 * mark. appendSentence has readsAsKazakh judge the piece, then feeds it to the converter it was
 * given, except for parentheticals that shouldPreserveRussianParenthetical holds back. The source
 * is passed on in order with nothing dropped, either copied or handed to the converter.
 */
#include "app/utils/cyrillic_to_zaze/kz2zaze_kazakh_only.h"

#include "app/utils/cyrillic_to_zaze/kz2zaze_scan.h"
#include "app/utils/cyrillic_to_zaze/kz2zaze_tables.h"
#include "app/utils/cyrillic_to_zaze/zaze_protected_span.h"

#include <string_view>
#include <unordered_set>

namespace {

using T = Kz2ZazeTables;
using WordSet = std::unordered_set<std::u16string_view>;

// Only the first letters of a word are scored; longer runs are not words anyway.
constexpr qsizetype kMaxWordLength = 128;

const WordSet &kazakhWords()
{
    // The views point at string literals, which live as long as the program. Lookups use
    // lower-cased words, so entries must be in lower case.
    static const WordSet words {u"мен", u"сен", u"ол", u"біз", u"сіз", u"олар", u"бұл", u"осы", u"сол", u"және",
        u"немесе", u"бірақ", u"үшін", u"туралы", u"арқылы", u"сияқты", u"ғана", u"өте", u"ең", u"көп", u"аз", u"бар",
        u"жоқ", u"керек", u"қажет", u"деп", u"деген", u"болып", u"болды", u"болады", u"еді", u"екен", u"емес", u"да",
        u"де", u"та", u"те", u"кейін", u"дейін", u"бұрын", u"кезде", u"адам", u"уақыт", u"ақша", u"кітап", u"жол",
        u"жыл", u"күн", u"өмір", u"ай", u"сайын", u"жұмыс", u"мақсат", u"мүмкіндік", u"жүйе", u"тіл", u"қазақ",
        u"мәтін", u"сауда", u"есе", u"саны", u"пайда", u"таза", u"құны", u"юань", u"доллар", u"евро", u"теңге",
        u"рубль"};
    return words;
}

const WordSet &russianWords()
{
    static const WordSet words {u"и", u"в", u"во", u"не", u"на", u"что", u"это", u"как", u"по", u"для", u"от", u"до",
        u"но", u"или", u"если", u"то", u"из", u"у", u"за", u"к", u"с", u"со", u"о", u"об", u"она", u"он", u"они", u"мы",
        u"вы", u"я", u"есть", u"был", u"была", u"были", u"будет", u"который", u"которая", u"которые", u"можно",
        u"нужно", u"чтобы", u"потому", u"при", u"же", u"еще", u"ещё", u"уже", u"также", u"только", u"очень", u"весь",
        u"все", u"всё", u"всех", u"свой", u"свою", u"его", u"ее", u"её", u"их", u"без", u"под", u"над", u"через",
        u"между", u"после", u"перед", u"сейчас", u"всегда", u"когда", u"тогда", u"здесь", u"где", u"кто", u"них",
        u"ним", u"ней"};
    return words;
}

constexpr std::u16string_view kKazakhEndings[] = {u"дың", u"дің", u"тың", u"тің", u"ның", u"нің", u"ға", u"ге", u"қа",
    u"ке", u"дан", u"ден", u"тан", u"тен", u"мен", u"бен", u"пен", u"лар", u"лер", u"дар", u"дер", u"тар", u"тер",
    u"мыз", u"міз", u"сыз", u"сіз", u"дық", u"дік", u"тық", u"тік", u"лық", u"лік", u"шы", u"ші"};

constexpr std::u16string_view kRussianEndings[] = {u"ость", u"ение", u"ения", u"ении", u"ания", u"ании", u"овать",
    u"евать", u"ться", u"тся", u"ского", u"ская", u"ский", u"ское", u"ские", u"цию", u"ции", u"ция", u"ций", u"ого",
    u"ему", u"ому", u"ыми", u"ими", u"ая", u"яя", u"ый", u"ий", u"ое", u"ые"};

// Russian words that keep a parenthetical in Cyrillic even when it would read as Kazakh.
const WordSet &russianTerms()
{
    // Matched as whole words in exactly these forms; an inflected "успеха" does not count.
    static const WordSet words {u"успех", u"успешный", u"стартап", u"изобретатель", u"инвестиция", u"дистрибуция",
        u"биотехнология", u"медицина", u"франшиза", u"млм"};
    return words;
}

bool isRussianSpecific(char16_t lower)
{
    return lower == u'ц' || lower == u'щ' || lower == u'ъ' || lower == u'ь' || lower == u'э' || lower == u'ё';
}

bool endsWithAny(std::u16string_view word, const auto &endings)
{
    for (const std::u16string_view ending : endings) {
        if (word.ends_with(ending))
            return true;
    }
    return false;
}

// Adds one word's points to both totals. A Kazakh ending raises the score to a fixed value, while
// a Russian one adds to it: "доллар" is listed and ends in "лар", so 3 Kazakh points; "адамдар"
// has the ending alone, so 1; "который" gets 2 for the list and 1 for "ый", so 3 Russian points;
// "он" gets 1.
void scoreWord(std::u16string_view word, int &kazakh, int &russian)
{
    const bool common = kazakhWords().contains(word);
    int kk = common ? 2 : 0;
    int ru = russianWords().contains(word) ? (word.size() >= 3 ? 2 : 1) : 0;
    // Shorter words are not tested for endings, since several endings are words themselves, such
    // as "мен" and "сіз".
    if (word.size() >= 4) {
        if (endsWithAny(word, kKazakhEndings))
            kk = common ? 3 : 1;
        if (endsWithAny(word, kRussianEndings))
            ru += 1;
    }
    kazakh += kk;
    russian += ru;
}

// Index of the ")" that closes the "(" at open, counting nested pairs outside protected spans, or -1.
qsizetype findClosingParenthesis(const char16_t *s, qsizetype open, qsizetype n)
{
    // s[open] must be the "(" itself, which takes the depth to 1. In "((а) б)" the inner pair
    // returns it to 1 and the last ")" to 0.
    int depth = 0;
    for (qsizetype i = open; i < n;) {
        const qsizetype spanEnd = ZazeProtectedSpan::spanEnd(s, i, n);
        if (spanEnd >= 0) {
            i = spanEnd;
            continue;
        }
        if (s[i] == u'(') {
            ++depth;
        } else if (s[i] == u')' && --depth == 0) {
            return i;
        }
        ++i;
    }
    return -1;
}

void appendConverted(QString &out, const char16_t *s, qsizetype n, Kz2ZazeKazakhOnly::Converter convert)
{
    if (n > 0)
        out += convert(QString(reinterpret_cast<const QChar *>(s), n));
}

} // namespace

QString Kz2ZazeKazakhOnly::convert(const QString &text, Converter convert)
{
    const char16_t *s = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    QString out;
    out.reserve(n + n / 4);
    qsizetype start = 0;
    // Span starts, line breaks and sentence ends: everything else only goes along.
    auto isEvent = [](auto c) {
        return (c == u'<') | (c == u'_') | (c == u'\n') | (c == u'\r') | (c == u'!') | (c == u'.') | (c == u'?')
            | (c == u'؟') | (c == u'…');
    };
    for (qsizetype i = Kz2ZazeScan::findFirst(s, 0, n, isEvent); i < n; i = Kz2ZazeScan::findFirst(s, i, n, isEvent)) {
        // Tested before the character itself, so that a full stop inside a tag does not end a
        // sentence.
        const qsizetype spanEnd = ZazeProtectedSpan::spanEnd(s, i, n);
        if (spanEnd >= 0) {
            i = spanEnd;
            continue;
        }
        const char16_t c = s[i];
        // The break is written directly and never reaches the converter. "\r\n" counts as two
        // breaks with an empty piece between them, which appendSentence ignores.
        if (c == u'\n' || c == u'\r') {
            appendSentence(out, s + start, i - start, convert);
            out += QChar(c);
            start = ++i;
            continue;
        }
        if (c == u'!' || c == u'.' || c == u'?' || c == u'؟' || c == u'…') {
            ++i;
            // Closing quotes and brackets stay with the sentence they end. In "..." the second and
            // third dots become pieces of their own; they hold no Cyrillic and are copied.
            while (i < n
                && (s[i] == u'"' || s[i] == u'\'' || s[i] == u')' || s[i] == u']' || s[i] == u'}' || s[i] == u'»'))
                ++i;
            appendSentence(out, s + start, i - start, convert);
            start = i;
            continue;
        }
        ++i;
    }
    // Flushes a last sentence that has no closing mark.
    appendSentence(out, s + start, n - start, convert);
    return out;
}

void Kz2ZazeKazakhOnly::appendSentence(QString &out, const char16_t *s, qsizetype n, Converter convert)
{
    if (n == 0)
        return;
    if (!readsAsKazakh(s, n)) {
        out.append(reinterpret_cast<const QChar *>(s), n);
        return;
    }
    qsizetype copyStart = 0;
    auto isEvent = [](auto c) { return (c == u'<') | (c == u'_') | (c == u'('); };
    for (qsizetype i = Kz2ZazeScan::findFirst(s, 0, n, isEvent); i < n; i = Kz2ZazeScan::findFirst(s, i, n, isEvent)) {
        const qsizetype spanEnd = ZazeProtectedSpan::spanEnd(s, i, n);
        if (spanEnd >= 0) {
            i = spanEnd;
            continue;
        }
        if (s[i] != u'(') {
            ++i;
            continue;
        }
        const qsizetype close = findClosingParenthesis(s, i, n);
        if (close < 0) {
            // An unclosed "(" is ordinary text; the search goes on right behind it.
            ++i;
            continue;
        }
        // The test sees the inside, but the copy includes the brackets: "Экономика (ВВП) өсті"
        // converts "Экономика ", copies "(ВВП)" and converts " өсті". When the answer is no,
        // copyStart stays put and the parenthetical is converted along with its surroundings.
        if (shouldPreserveRussianParenthetical(s + i + 1, close - i - 1)) {
            appendConverted(out, s + copyStart, i - copyStart, convert);
            out.append(reinterpret_cast<const QChar *>(s + i), close + 1 - i);
            copyStart = close + 1;
        }
        // Jumps over the whole parenthetical, so nested ones are not judged separately.
        i = close + 1;
    }
    appendConverted(out, s + copyStart, n - copyStart, convert);
}

bool Kz2ZazeKazakhOnly::readsAsKazakh(const char16_t *s, qsizetype n)
{
    if (n == 0)
        return false;
    const T &t = T::instance();
    // Every Kazakh letter is І, і or in U+0492 to U+04E9; the table has the last word.
    auto mayBeKazakh = [](auto c) { return (c == u'І') | (c == u'і') | (decltype(c)(c - 0x492) < 0x58); };
    for (qsizetype i = Kz2ZazeScan::findFirst(s, 0, n, mayBeKazakh); i < n;
         i = Kz2ZazeScan::findFirst(s, i + 1, n, mayBeKazakh)) {
        // One such letter settles the matter, however many Russian words stand beside it.
        if (t.flags(s[i]) & T::KazakhSpecific)
            return true;
    }
    // Without this test a piece of digits or Latin would score 0 to 0 and pass the final
    // comparison as Kazakh.
    if (!Kz2ZazeScan::any(s, n, [](auto c) { return decltype(c)(c - 0x400) < 0x100; }))
        return false;
    int kazakh = 0;
    int russian = 0;
    char16_t word[kMaxWordLength];
    qsizetype length = 0;
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && Kz2ZazeTables::isCyrillic(s[i])) {
            const char16_t lower = t.lower(s[i]);
            // Letters beyond the buffer are left out of the word but still count below when they
            // are specific to Russian.
            if (length < kMaxWordLength)
                word[length++] = lower;
            if (isRussianSpecific(lower))
                russian += 3;
            continue;
        }
        if (length > 0)
            scoreWord(std::u16string_view(word, length), kazakh, russian);
        length = 0;
    }
    // Russian may lead by one point at most, and then only if something scored as Kazakh: 2 to 3
    // passes, 2 to 4 fails. "Он дома" scores 0 to 1 and fails on the second condition; a lone
    // "студент" scores 0 to 0 and passes.
    return russian < kazakh + 2 && (kazakh > 0 || russian == 0);
}

bool Kz2ZazeKazakhOnly::shouldPreserveRussianParenthetical(const char16_t *s, qsizetype n)
{
    const T &t = T::instance();
    int words = 0;
    bool anyTerm = false;
    qsizetype lastLength = 0;
    bool lastAllUppercase = false;
    for (qsizetype i = 0; i < n;) {
        if (!Kz2ZazeTables::isCyrillic(s[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        bool allUppercase = true;
        char16_t lower[kMaxWordLength];
        for (; i < n && Kz2ZazeTables::isCyrillic(s[i]); ++i) {
            const quint8 f = t.flags(s[i]);
            if (f & T::KazakhSpecific)
                return false; // a Kazakh letter makes it part of the Kazakh sentence
            allUppercase &= (f & T::Uppercase) != 0;
            if (i - start < kMaxWordLength)
                lower[i - start] = t.lower(s[i]);
        }
        ++words;
        lastLength = i - start;
        // Overwritten by each word; the final test uses these values only when there was a single
        // word.
        lastAllUppercase = allUppercase;
        // A word longer than the buffer is not looked up, as the view would run past the array.
        if (lastLength <= kMaxWordLength && russianTerms().contains(std::u16string_view(lower, lastLength)))
            anyTerm = true;
    }
    // Nothing Cyrillic to protect, as in "(2020)": it goes along with the sentence around it.
    if (words == 0)
        return false;
    // "(для всех)" scores 0 to 4 and stays Cyrillic, while "(адам)" scores 2 to 0 and is
    // converted. "ВВП" scores 0 to 0, which reads as Kazakh, so abbreviations need the rule below.
    if (anyTerm || !readsAsKazakh(s, n))
        return true;
    // A lone all-capital word is an abbreviation (ВВП, США): names are best left as written.
    return words == 1 && lastLength >= 2 && lastLength <= 8 && lastAllUppercase;
}
