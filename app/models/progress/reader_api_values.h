#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <optional>

// The lenient readings of the back end's reader answers: a field under its camelCase key, else its PascalCase
// key; texts in their text form; the two integer readings and the lenient real; times that fall back to the
// epoch.
namespace readerApiValues {

// The member under the camelCase key, else under the PascalCase key; null when neither holds a value.
const ordered_json *member(const ordered_json &object, const char *camelKey, const char *pascalKey);
// The value's text form; the fallback when there is no value.
QString text(const ordered_json *value, const QString &fallback = {});
// Integers as they are, reals to the nearest integer (halves away from zero), trimmed decimal texts; else 0.
qint64 leaderboardInteger(const ordered_json *value);
// Integers as they are, reals truncated toward zero, decimal texts; else 0.
qint64 insightInteger(const ordered_json *value);
// Reals as they are, integers converted, trimmed numeric texts; none otherwise.
std::optional<double> lenientReal(const ordered_json *value);
// An ISO-8601 text in UTC epoch microseconds; 0 (the epoch) when missing or unreadable.
qint64 timeMicrosOrEpoch(const ordered_json *value);

} // namespace readerApiValues
