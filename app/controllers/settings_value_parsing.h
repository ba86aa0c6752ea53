#pragma once

#include "app/utils/json/json.h"

#include <QtGlobal>
#include <optional>

// Tolerant readers of the server's preference values. A missing or null value gives none.
namespace SettingsValueParsing {

// Booleans, numbers (not 0 is true) and the texts true/1/yes and false/0/no, in any case.
std::optional<bool> parseBool(const ordered_json *value);
// Numbers, and texts with "," or "." as the decimal mark.
std::optional<double> parseDouble(const ordered_json *value);
// An ARGB colour: a number (truncated, its low 32 bits), a decimal or "0x" text, "#RRGGBB" (made opaque) or
// "#AARRGGBB". Other texts, "RRGGBB" without a prefix among them, give none.
std::optional<quint32> parseColorValue(const ordered_json *value);

} // namespace SettingsValueParsing
