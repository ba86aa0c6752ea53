#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The bracketed tokens of inline markup ("[B]", "[ /term ]", "[!TIP]"), read the same way by every markup
// reader: from each '[' to the first ']' after it, when at most `longestInside` characters lie between. What a
// token means is the reader's own; finding it and putting its reading in place is written here once.
namespace bracketTokens {

// A token's reading, or nothing when the reader does not know it (it then stays as it is written).
using Reading = std::function<std::optional<QString>(const QString &token)>;

// The text with each token that has a reading replaced by it (an empty reading removes the token).
QString rewrite(const QString &text, qsizetype longestInside, const Reading &read);

// Each token that has a reading replaced by "__TAGMK<n>__", a placeholder that script conversion copies as it is;
// the reading is appended to `markers` (n is its place there).
QString protect(const QString &text, qsizetype longestInside, const Reading &read, QStringList &markers);
// The placeholders of `protect` replaced by their markers.
QString restore(QString text, const QStringList &markers);

// Zero-width and directional controls (LRM, RLM, isolates, embeddings, BOM, ALM), which the reader never shows.
bool isBidiControl(QChar c);
QString stripBidiControls(const QString &text);

} // namespace bracketTokens
