#pragma once

#include "app/utils/json/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

// Reading rules shared by the catalogue records: server times, flags and the text forms of loosely typed
// values. Book and category records read the same server and database values slightly differently, so each
// rule that differs comes in both forms.
namespace bookValues {

// Integers at or below this are seconds in book times; larger ones are milliseconds.
constexpr qint64 kLargestSecondsValue = 10'000'000'000;

// A book time as UTC epoch milliseconds: integers (seconds up to kLargestSecondsValue), reals truncated,
// integer texts, ISO-8601 texts (no offset means local time); none for anything else.
std::optional<qint64> bookMillis(const ordered_json &value);
// The same, but integers are taken as they stand.
std::optional<qint64> categoryMillis(const ordered_json &value);

// Flags as the back end writes them: booleans, integers (only 1 is true) and texts ("true" in any case or
// "1"). A value of another kind gives the flag's own default.
bool bookActiveFlag(const ordered_json &value);
// "deleted", else "isDeleted" of the object.
bool deletedFlag(const ordered_json &object);
// As bookActiveFlag, but "yes" is also true.
bool categoryActiveFlag(const ordered_json &value);
// A database flag: true exactly when the stored number equals 1.
bool storedFlag(const ordered_json &value, bool whenMissing);

// The text form of a value (numbers as written, "true"/"false"), none for null.
std::optional<QString> textOf(const ordered_json &value);
// The JSON form of an optional text: the text, or null.
ordered_json optionalText(const std::optional<QString> &text);
// An integer as stored, or a text that parses as one; none otherwise.
std::optional<qint64> storedInteger(const ordered_json &value);
// A whole integer written as text, allowing a sign and surrounding white space.
std::optional<qint64> parseInteger(const QString &text);

// An ISO-8601 text as a date-time that remembers whether the text named its zone: UTC when it did, local time
// when it did not. Invalid when the text is not a date or date-time.
QDateTime parseDateTime(const QString &text);
// The ISO-8601 text of such a date-time: "...Z" for a UTC time, no designator for a local one.
QString formatDateTime(const QDateTime &time);

} // namespace bookValues
