#pragma once

#include <QString>

class QWidget;

// Shows interface texts in the script the settings ask for. Conversions are memoised for the life of the
// process: each distinct input is converted once. UI thread only.
class ZazeTextTransformer {
public:
    ZazeTextTransformer() = delete;

    // `text` as shown under the settings above `context`: unchanged without settings or with the Zaze script
    // off; otherwise converted when it holds Cyrillic, and its numbers isolated left to right.
    static QString transform(const QWidget *context, const QString &text);
    // The same with the setting given.
    static QString transformText(const QString &text, bool useZaze);

    // The memoised Cyrillic-to-Zaze conversion.
    static QString convert(const QString &text);
    // Every number wrapped in left-to-right isolates, its group separators made no-break spaces: the isolation
    // that every right-to-left layout uses (NumberIsolation).
    static QString preserveNumberOrderInRtl(const QString &text);

    static bool containsCyrillic(const QString &text);
    static bool containsZazeScript(const QString &text);

    // How many distinct texts have been converted so far (for tests of the memo).
    static qsizetype cachedCount();
};
