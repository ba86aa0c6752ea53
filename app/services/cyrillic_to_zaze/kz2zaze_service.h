#pragma once

#include <QString>

// Converts Kazakh text written in Cyrillic into the Arabic-based Zaze script by rule, on the device and at once.
// Static operations over kz2zazeConverter (utils/cyrillic_to_zaze); any thread may call them.
// Tags ("<...>") and "__TAGMK<n>__" markers are copied unchanged, so callers can keep inline markup through a
// conversion by swapping it for numbered markers and back.
class Kz2ZazeService {
public:
    Kz2ZazeService() = delete;

    // The Zaze text. Never throws: a failure inside gives "Error: " and its description as the result.
    static QString kz2zaze(const QString &text);

    // Like kz2zaze, but converts only the sentences that read as Kazakh and leaves Russian sentences, and
    // Russian remarks in parentheses, in Cyrillic.
    static QString kz2zazeKazakhOnly(const QString &text);
};
