#pragma once

#include <QString>

// The punctuation steps of read-aloud: marks folded to the few the synthesiser knows, parentheses read as pauses,
// and the closing mark every chunk ends with.
namespace ZelmoraTtsPunctuation {

// Curly quotes, guillemets, corner brackets and full-width marks as the plain marks they stand for.
QString foldPunctuation(const QString &text);
// Parentheses as commas, for a model that does not read them as prosody.
QString parenthesesToCommas(const QString &text);
// Trimmed, with a full stop after any closing quotes or brackets unless a finishing mark is there already.
QString ensureFinishedPunctuation(const QString &text);

} // namespace ZelmoraTtsPunctuation
