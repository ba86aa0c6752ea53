#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// Repairs words in which Latin and Cyrillic letters that look alike got mixed: the converter writes Cyrillic while
// Latin words of the input pass through, and a Latin word with a Cyrillic look-alike inside (or a short lowercase
// Latin run beside Cyrillic words) is almost always a typing slip.
class Zaze2KzLookalikeNormalizer {
public:
    static QString normalizeMixedLatinCyrillicTokens(const QString &text);

    // A token of Latin letters with Cyrillic look-alikes inside, written all in Latin; none for other tokens.
    static std::optional<QString> tryNormalizeMixedLatinLookalikeToken(QStringView token);
    static QString normalizeLowercaseLatinLookalikesInCyrillicContext(const QString &text);
};
