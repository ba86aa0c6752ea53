#pragma once

#include <QString>

// The rule-based Cyrillic-to-Zaze conversion in one call: pre-processing, the letter rules and post-processing,
// over tables built once per process; any thread may call it, also several at a time. Tags ("<...>") and
// "__TAGMK<n>__" markers are copied unchanged.
namespace kz2zazeConverter {

// The Zaze text. Never throws: a failure inside gives "Error: " and its description as the result.
QString convert(const QString &text);
// Like convert, but only the sentences that read as Kazakh; Russian sentences and remarks stay in Cyrillic.
QString convertKazakhOnly(const QString &text);

} // namespace kz2zazeConverter
