/*
 * Rewrites Zaze text into the spellings that later conversion expects. One scan records which
 * kinds of character occur, so each repair runs only where it could apply. Variant characters are
 * replaced first because the word, year and abbreviation repairs after it compare against the
 * replaced letters.
 */
#include "app/services/zaze_to_cyrillic/zaze2kz_pre_normalizer.h"

#include "app/utils/text/ecma_regex.h"

using namespace Qt::StringLiterals;

namespace {
constexpr char16_t kHamza = u'\u0621';
constexpr char16_t kHighHamza = u'\u0674';
constexpr char16_t kSeen = u'\u0633';

constexpr char16_t kZazeLetterClass[] = u"[ءابپتجچحدرزسشعغفقكکگڭلمنھهوۇۋۆىيەٵٶٷٸ]";

// A three-letter abbreviation spelt with spaces, not touching other Zaze letters on either side.
EcmaRegex spacedTriplet(const char16_t *letters)
{
    // The class is used only in lookarounds, so neighbouring letters can block a match but are
    // never part of the replaced text.
    const QString letter = QStringView(kZazeLetterClass).toString();
    QString pattern = u"(?<!"_s + letter + u')';
    pattern += QChar(letters[0]) + u"\\s+"_s + QChar(letters[1]) + u"\\s+"_s + QChar(letters[2]);
    pattern += u"(?!"_s + letter + u')';
    return EcmaRegex(pattern, u"g");
}

struct Patterns {
    // Turns 1991-جىل into 1991 جىل. The lookbehind rejects longer numbers such as 12345, and the
    // lookahead leaves the word itself in place.
    EcmaRegex yearHyphen {u"(?<!\\d)(\\d{4})-(?=جىل)", u"g"};
    EcmaRegex spacedAcronymAqsh = spacedTriplet(u"\u0627\u0642\u0634");
    EcmaRegex spacedAcronymBuu = spacedTriplet(u"\u0628\u06C7\u06C7");
    EcmaRegex spacedAcronymQhr = spacedTriplet(u"\u0642\u062D\u0631");
};

const Patterns &patterns()
{
    // The expressions are compiled once, on first use, and shared by later calls.
    static const Patterns compiled;
    return compiled;
}

// The variant characters and what they become; 0 for the others.
char16_t variantReplacement(char16_t c)
{
    // No replacement is itself a case here, so one pass over the text is enough, and none is zero,
    // so 0 can mean no change.
    switch (c) {
    case u'\u060C':
        return u',';
    case u'\u061B':
        return u';';
    case u'\u061F':
        return u'?';
    case u'\u066A':
        return u'%';
    case u'\u063A':
        return u'\u0639';
    case u'\u0647':
        // Keyboards without ە type it as heh, and ە is Kazakh's е, while ھ (һ) is rare: heh is read as ە.
        return u'\u06D5';
    case u'\u06A9':
        return u'\u0643';
    case kHighHamza:
        return kHamza; // the front marker written as a high hamza apart
    case u'\u06CC':
        // Persian yeh shows without dots at a word's end, as ى does, and ى is far more common than ي.
        return u'\u0649';
    default:
        return 0;
    }
}
} // namespace

bool Zaze2KzPreNormalizer::isWhitespace(char16_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ' || c == u'\u00A0' || c == u'\u202F';
}

// A cheap test that spares most text the regular expression. It ignores the letters around the
// triplet, so true means only that the pattern is worth running.
bool Zaze2KzPreNormalizer::mayContainSpacedTriplet(QStringView text, char16_t a, char16_t b, char16_t c)
{
    const qsizetype n = text.size();
    const auto skipWhitespace = [&](qsizetype i) {
        while (i < n && isWhitespace(text[i].unicode()))
            ++i;
        return i;
    };
    // A failed attempt does not move i past the letters it looked at, so in ا ا ق ش the triplet is
    // still found from the second ا.
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] != QChar(a) || i + 1 >= n || !isWhitespace(text[i + 1].unicode()))
            continue;
        qsizetype j = skipWhitespace(i + 1);
        if (j >= n || text[j] != QChar(b) || j + 1 >= n || !isWhitespace(text[j + 1].unicode()))
            continue;
        j = skipWhitespace(j + 1);
        if (j < n && text[j] == QChar(c))
            return true;
    }
    return false;
}

QString Zaze2KzPreNormalizer::preNormalizeText(const QString &input)
{
    bool hasSpace = false, hasHyphen = false, hasHamza = false, hasSeen = false, hasVariant = false;
    for (const QChar ch : input) {
        const char16_t c = ch.unicode();
        hasSpace = hasSpace || c == u' ' || c == u'\t';
        hasHyphen = hasHyphen || c == u'-';
        // Both hamzas count because the high one has become the plain one by the time this flag is
        // used.
        hasHamza = hasHamza || c == kHamza || c == kHighHamza;
        hasSeen = hasSeen || c == kSeen;
        hasVariant = hasVariant || variantReplacement(c) != 0;
    }
    QString text = input;
    if (hasVariant) {
        // Writing through the loop detaches text from the caller's string, so the copy is made
        // only when a variant was seen.
        for (QChar &ch : text) {
            if (const char16_t replacement = variantReplacement(ch.unicode()))
                ch = QChar(replacement);
        }
    }
    if (hasSeen && text.contains(u"سيفر"))
        text.replace(u"سيفر"_s, u"تسيفر"_s);
    if (hasHamza && text.contains(u"ءانسانبىل"))
        text.replace(u"ءانسانبىل"_s, u"انسامبل"_s);
    // The replacement puts back the captured year and a space where the hyphen stood.
    if (hasHyphen && text.contains(u"-جىل"))
        text = patterns().yearHyphen.replace(text, u"$1 ");
    if (hasSpace) {
        const Patterns &p = patterns();
        // Each check reads the text as the previous replacement left it.
        if (mayContainSpacedTriplet(text, u'\u0627', u'\u0642', u'\u0634'))
            text = p.spacedAcronymAqsh.replace(text, u"\u0627\u0642\u0634");
        if (mayContainSpacedTriplet(text, u'\u0628', u'\u06C7', u'\u06C7'))
            text = p.spacedAcronymBuu.replace(text, u"\u0628\u06C7\u06C7");
        if (mayContainSpacedTriplet(text, u'\u0642', u'\u062D', u'\u0631'))
            text = p.spacedAcronymQhr.replace(text, u"\u0642\u062D\u0631");
    }
    return text;
}
