/*
 * Rewrites words in which Latin and Cyrillic letters of the same shape are mixed up. The first
 * pass cuts the text into tokens and makes a mixed token wholly Latin if each of its Cyrillic
 * letters has a Latin twin. The second pass takes the result and turns runs of Latin letters into
 * Cyrillic where the letters have twins and the neighbouring text is Cyrillic. The order matters,
 * because the second pass judges runs and neighbours as the first one left them.
 */
#include "app/services/zaze_to_cyrillic/zaze2kz_lookalike_normalizer.h"

#include <algorithm>

namespace {
bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isCyrillic(QChar c)
{
    return c.unicode() >= 0x0400 && c.unicode() <= 0x04FF;
}

// Digits, underscores and hyphens hold a token together, so A4-те is judged as one piece and not
// as two.
bool isTokenCharacter(QChar c)
{
    return isAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-' || isCyrillic(c);
}

bool isWhitespace(QChar c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ' || c == u'\u00A0' || c == u'\u202F';
}

// The lowercase Latin twin of a lowercase Cyrillic letter, or 0.
char16_t mapCyrillicLookalikeToLatin(char16_t lower)
{
    switch (lower) {
    case u'а':
        return u'a';
    case u'в':
        return u'b';
    case u'е':
        return u'e';
    case u'і':
        return u'i';
    case u'к':
        return u'k';
    case u'м':
        return u'm';
    // Twins are paired by shape and not by sound, hence н with h and р with p.
    case u'н':
        return u'h';
    case u'о':
        return u'o';
    case u'р':
        return u'p';
    case u'с':
        return u'c';
    case u'т':
        return u't';
    case u'у':
        return u'y';
    case u'х':
        return u'x';
    default:
        return 0;
    }
}

// The lowercase Cyrillic twin of a lowercase Latin letter, or 0.
char16_t mapLatinLookalikeToCyrillic(char16_t lower)
{
    // There is no entry for b or h, although the opposite table produces both, so a run containing
    // either stays Latin.
    switch (lower) {
    case u'a':
        return u'а';
    case u'c':
        return u'с';
    case u'e':
        return u'е';
    case u'i':
        return u'і';
    case u'k':
        return u'к';
    case u'm':
        return u'м';
    case u'o':
        return u'о';
    case u'p':
        return u'р';
    case u't':
        return u'т';
    case u'x':
        return u'х';
    case u'y':
        return u'у';
    default:
        return 0;
    }
}

// Walking from `from` in steps of `step` over whitespace: the first other character is Cyrillic (true), another
// character (false), or the text ends (none).
std::optional<bool> cyrillicBeyondWhitespace(const QString &text, qsizetype from, int step)
{
    // One condition serves both directions: a backward walk ends below 0 and a forward walk at the
    // text's size. A start already outside the text gives none.
    for (qsizetype i = from; i >= 0 && i < text.size(); i += step) {
        if (!isWhitespace(text[i]))
            return isCyrillic(text[i]);
    }
    return std::nullopt;
}

bool hasAdjacentCyrillicToken(const QString &text, qsizetype runStart, qsizetype runEnd)
{
    // The character before the run decides whenever there is one beyond the whitespace, even if it
    // is punctuation. The text after the run counts only when nothing but whitespace comes before
    // it.
    if (const std::optional<bool> before = cyrillicBeyondWhitespace(text, runStart - 1, -1))
        return *before;
    return cyrillicBeyondWhitespace(text, runEnd, 1).value_or(false);
}

bool shouldNormalizeLowercaseLatinLookalikeToken(const QString &text, qsizetype start, qsizetype end)
{
    for (qsizetype i = start; i < end; ++i) {
        const QChar c = text[i];
        // Only the first letter may be uppercase: Tom can be converted, TOM cannot.
        if (i > start && !c.isLower())
            return false;
        if (!mapLatinLookalikeToCyrillic(c.toLower().unicode()))
            return false;
    }
    return hasAdjacentCyrillicToken(text, start, end);
}
} // namespace

std::optional<QString> Zaze2KzLookalikeNormalizer::tryNormalizeMixedLatinLookalikeToken(QStringView token)
{
    bool hasLatin = false, hasCyrillic = false, allUpper = true, allLower = true;
    for (const QChar c : token) {
        if (isAsciiLetter(c)) {
            hasLatin = true;
            // The case flags follow the Latin letters alone; digits and Cyrillic letters leave
            // them unchanged.
            allUpper = allUpper && c.isUpper();
            allLower = allLower && c.isLower();
        } else if (isCyrillic(c)) {
            hasCyrillic = true;
            // One Cyrillic letter without a twin rejects the whole token, so none is left half
            // converted. It also means that the lookup in the second loop cannot return 0.
            if (!mapCyrillicLookalikeToLatin(c.toLower().unicode()))
                return std::nullopt;
        }
    }
    if (!hasLatin || !hasCyrillic)
        return std::nullopt;
    QString out = token.toString();
    for (QChar &c : out) {
        if (!isCyrillic(c))
            continue;
        const QChar latin(mapCyrillicLookalikeToLatin(c.toLower().unicode()));
        // Uniform Latin letters impose their case on the converted ones: A4-те becomes A4-TE. If
        // the Latin letters are of both cases, each converted letter keeps its own.
        const bool upper = allUpper || (!allLower && c.isUpper());
        c = upper ? latin.toUpper() : latin;
    }
    return out;
}

QString Zaze2KzLookalikeNormalizer::normalizeLowercaseLatinLookalikesInCyrillicContext(const QString &text)
{
    QString out = text;
    for (qsizetype i = 0; i < text.size();) {
        if (!isAsciiLetter(text[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && isAsciiLetter(text[end]))
            ++end;
        // Neighbours are read from text and not from out, so a converted run does not serve as
        // Cyrillic context for the next: in "ол a c" the a is converted and the c is not.
        if (shouldNormalizeLowercaseLatinLookalikeToken(text, i, end)) {
            for (qsizetype j = i; j < end; ++j) {
                const QChar cyrillic(mapLatinLookalikeToCyrillic(text[j].toLower().unicode()));
                // Each letter is replaced by exactly one, so positions in out and text stay the
                // same.
                out[j] = text[j].isUpper() ? cyrillic.toUpper() : cyrillic;
            }
        }
        i = end;
    }
    return out;
}

QString Zaze2KzLookalikeNormalizer::normalizeMixedLatinCyrillicTokens(const QString &text)
{
    // Both passes act only on ASCII letters, so a text without them can be returned at once.
    if (std::none_of(text.begin(), text.end(), isAsciiLetter))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (!isTokenCharacter(text[i])) {
            out.append(text[i++]);
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && isTokenCharacter(text[end]))
            ++end;
        const QStringView token = QStringView(text).sliced(i, end - i);
        if (const std::optional<QString> latin = tryNormalizeMixedLatinLookalikeToken(token))
            out.append(*latin);
        else
            out.append(token);
        i = end;
    }
    // Also handles mixed tokens the loop left alone: in cөз the ө has no Latin twin, so the token
    // stays as it is, and here the Latin c becomes с because ө follows it.
    return normalizeLowercaseLatinLookalikesInCyrillicContext(out);
}
