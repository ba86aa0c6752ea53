#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

// The reader's text helpers for book text: inline markers kept whole through a script conversion, the
// right-to-left fix-up of converted text (numbers, guillemets, markers), bidirectional controls and HTML
// removed, and the query and snippets of the in-book search. Pure functions of their arguments.
namespace ReaderDisplayText {

// Each marker the converter must not touch ("[ b ]", "[*B*]", "[в/]", ...) replaced by "__TAGMK<n>__"; its
// canonical form is appended to `markers` (n is its place there). Other bracketed text stays as it is.
QString protectInlineMarkers(const QString &text, QStringList &markers);
QString restoreInlineMarkers(QString text, const QStringList &markers);
// "[B]", "[/B]", "[I]", "[/I]", "[TERM]" or "[/TERM]" for a bracketed marker in any of its written forms.
std::optional<QString> canonicalizeInlineMarkerToken(const QString &token);

// Converted book text made to read right: numbers and bold and term markers in left-to-right isolates (unless
// already inside one), guillemets between right-to-left marks; tags ("<...>") copied as they are.
QString fixRtlMarks(const QString &text);
// The end (exclusive) of the number that starts at `start`: a sign, digits, group spaces and separators that
// a digit follows, percent signs.
qsizetype consumeNumber(QStringView text, qsizetype start);
bool containsAsciiDigit(QStringView text);

QString stripBidiControls(const QString &text);
// The text content of an HTML fragment.
QString stripHtml(const QString &html);

// The query as the search compares it: trimmed and lower-cased.
QString normalizeSearchInput(const QString &text);
// The excerpt of `text` around the first occurrence of `normalizedQuery`, white space collapsed; "—" for a
// blank text.
QString buildSearchSnippet(const QString &text, const QString &normalizedQuery);

} // namespace ReaderDisplayText
