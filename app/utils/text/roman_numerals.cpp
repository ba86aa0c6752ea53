/*
 * Converts between integers and Roman numeral letters. toIntValidated sums the letters, then has
 * fromInt spell the sum again and accepts only an exact match, so the step table in fromInt
 * decides what counts as canonical. It knows uppercase Latin letters alone; text in lower case or
 * with Cyrillic twins must go through letterOf first.
 */
#include "app/utils/text/roman_numerals.h"

namespace RomanNumerals {

namespace {
int valueOf(char16_t letter)
{
    switch (letter) {
    case u'I':
        return 1;
    case u'V':
        return 5;
    case u'X':
        return 10;
    case u'L':
        return 50;
    case u'C':
        return 100;
    case u'D':
        return 500;
    case u'M':
        return 1000;
    default:
        return 0;
    }
}
} // namespace

char16_t letterOf(char16_t c)
{
    switch (c) {
    case u'C':
    case u'c':
    case u'С':
    case u'с':
        return u'C';
    case u'D':
    case u'd':
        return u'D';
    case u'I':
    case u'i':
    case u'І':
    case u'і':
        return u'I';
    case u'L':
    case u'l':
        return u'L';
    case u'M':
    case u'm':
    case u'М':
    case u'м':
        return u'M';
    case u'V':
    case u'v':
        return u'V';
    case u'X':
    case u'x':
    case u'Х':
    case u'х':
        return u'X';
    default:
        return 0;
    }
}

int toIntValidated(const char16_t *letters, qsizetype count)
{
    if (count < 1 || count > kMaxLetters)
        return -1;
    int total = 0;
    int largest = 0;
    // Read from the right, a letter smaller than the largest one so far is subtracted: XIV gives
    // 5, then 5 - 1 = 4, then 4 + 10 = 14.
    for (qsizetype i = count - 1; i >= 0; --i) {
        const int value = valueOf(letters[i]);
        if (value == 0)
            return -1;
        if (value < largest) {
            total -= value;
        } else {
            total += value;
            largest = value;
        }
    }
    // This range also guarantees that fromInt writes at most kMaxLetters characters into the
    // buffer below.
    if (total < 1 || total > 3999)
        return -1;
    // Only the canonical spelling counts: IIII, VX or IC read as numbers but are not numerals.
    char16_t canonical[kMaxLetters];
    const qsizetype length = fromInt(total, canonical);
    if (length != count)
        return -1;
    for (qsizetype i = 0; i < count; ++i) {
        if (canonical[i] != letters[i])
            return -1;
    }
    return total;
}

// Takes the largest step that still fits, so 1994 becomes M, CM, XC, IV: MCMXCIV, length 7. The
// caller provides room for kMaxLetters; no terminator is written, and zero or a negative value
// writes nothing.
qsizetype fromInt(int value, char16_t *out)
{
    static constexpr struct {
        int value;
        char16_t letters[3];
    } kSteps[] = {{1000, u"M"}, {900, u"CM"}, {500, u"D"}, {400, u"CD"}, {100, u"C"}, {90, u"XC"}, {50, u"L"},
        {40, u"XL"}, {10, u"X"}, {9, u"IX"}, {5, u"V"}, {4, u"IV"}, {1, u"I"}};
    qsizetype length = 0;
    for (const auto &step : kSteps) {
        while (value >= step.value) {
            out[length++] = step.letters[0];
            // One-letter steps hold a zero here.
            if (step.letters[1])
                out[length++] = step.letters[1];
            value -= step.value;
        }
    }
    return length;
}

} // namespace RomanNumerals
