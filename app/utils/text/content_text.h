#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <optional>

// Text rules shared by the content readers: the white space that patterns and trimming see, the text form
// of a JSON value and tolerant number reading. Content texts are UTF-16, so every rule works on code units.
namespace contentText {

// White space as a regular expression's \s sees it (JavaScript rules, U+FEFF and U+00A0 included).
bool isPatternSpace(QChar c);
// White space removed by trimming: the pattern set plus U+0085.
bool isTrimSpace(QChar c);
bool isLineTerminator(QChar c);

QString trimmed(const QString &text);
QString trimmedStart(const QString &text);
QString trimmedEnd(const QString &text);
bool isBlank(const QString &text);

// Every pattern-space run replaced by one space.
QString collapseSpaces(const QString &text);

// The value of a JSON string as text.
QString string(const ordered_json &value);
// The text form of any JSON value: a string itself, numbers as written by the content tools ("2.0" for a
// real 2), "true"/"false", "null", and lists and objects as "[a, b]" and "{k: v}".
QString textForm(const ordered_json &value);
// The text form of a real number: shortest round-trip digits, ".0" on integral values, exponents from 1e21.
QString realText(double value);

// A JSON integer that fits in 64 signed bits; none for reals, texts and out-of-range numbers.
std::optional<qint64> integer(const ordered_json &value);
// A real number written as text ("640", " 1.5e3 ", "-.5", "Infinity"); none when the text is not one.
std::optional<double> parseReal(const QString &text);

// Decodes a JSON text; throws nlohmann's parse error on bad syntax and a std::runtime_error when lists and
// objects nest deeper than json::kMaxDepth (copying and writing such a value would exhaust the stack).
ordered_json parseJson(const QString &text);

// The member's value, or null when the member is absent or the value is not an object.
const ordered_json &member(const ordered_json &object, const char *key);

} // namespace contentText
