#pragma once

class EcmaRegex;

// The patterns that chunk splitting and the normalisation share: what one step protects from a cut, the other
// reads as a whole (a date, a dotted abbreviation, a grouped number). Built on first use, then only read.
namespace ZelmoraTtsTextPatterns {

// A bracketed tag ([B], [!TIP]), read as a space.
const EcmaRegex &tagStripRe();
// A year with "ж." or "жж." (1990 ж.).
const EcmaRegex &yearAbbreviationRe();
// т. б., т. с. с. and мыс.
const EcmaRegex &dottedAbbreviationRe();
// A day of the month before the month's name (12 қаңтар).
const EcmaRegex &calendarDayRe();
// A year before "жыл" and its endings (1991 жылы).
const EcmaRegex &calendarYearRe();
// Digits grouped by threes with single spaces, no-break or narrow no-break spaces (1 234 567): one number.
const EcmaRegex &groupedNumberRe();

} // namespace ZelmoraTtsTextPatterns
