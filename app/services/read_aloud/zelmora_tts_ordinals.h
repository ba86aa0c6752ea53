#pragma once

#include <QString>
#include <optional>

// Ordinals and list markers of read-aloud's normalisation: chapter and section numbers, Roman numerals and list
// markers read as ordinals. Runs after the science normaliser and before every number step.
namespace ZelmoraTtsOrdinals {

// The value of a canonical Roman numeral (capitals, 1 to 3999), or nothing.
std::optional<int> parseRomanNumeral(const QString &text);
QString normalizeOrdinalsAndLists(const QString &text);

} // namespace ZelmoraTtsOrdinals
