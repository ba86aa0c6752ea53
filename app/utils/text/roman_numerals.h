#pragma once

#include <QtGlobal>

// Roman numerals, canonical forms only, 1 to 3999; `letterOf` also reads the Cyrillic twins of the letters, as the
// Cyrillic-to-Zaze converter meets them.
namespace RomanNumerals {

// The longest canonical numeral (MMMDCCCLXXXVIII) has 15 letters.
constexpr qsizetype kMaxLetters = 15;

// The Roman letter (C, D, I, L, M, V or X) that the character stands for, or 0.
char16_t letterOf(char16_t c);

// The value of the uppercase Roman letters, or -1 when they are not the canonical spelling of 1 to 3999.
int toIntValidated(const char16_t *letters, qsizetype count);

// Writes the canonical numeral of a value of 1 to 3999 and returns its length.
qsizetype fromInt(int value, char16_t *out);

} // namespace RomanNumerals
