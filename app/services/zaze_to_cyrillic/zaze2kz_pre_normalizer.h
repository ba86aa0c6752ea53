#pragma once

#include <QString>
#include <QStringView>

// Brings Zaze input to the spelling the converter was trained on before it is cut into words: Arabic punctuation
// to ASCII, letter variants to the Zaze letters, a few fixed spellings, years hyphenated to the word for year, and
// abbreviations typed with spaces between their letters.
class Zaze2KzPreNormalizer {
public:
    static QString preNormalizeText(const QString &text);
    // A quick test that a, whitespace, b, whitespace, c occurs somewhere, before the regular expression runs.
    static bool mayContainSpacedTriplet(QStringView text, char16_t a, char16_t b, char16_t c);
    // Tab, line feed, carriage return, space, no-break space and narrow no-break space.
    static bool isWhitespace(char16_t c);
    // ".", "!" or "?".
    static bool isSentenceEnd(QChar c) { return c == u'.' || c == u'!' || c == u'?'; }
};
