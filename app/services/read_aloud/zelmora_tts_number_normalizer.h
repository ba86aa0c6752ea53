#pragma once

#include <QString>

// The number steps of read-aloud's normalisation: currency and number signs, then years, dotted abbreviations,
// measures, degrees, times, dates, ordinals, case endings, decimals and the plain digits left, each as words.
namespace ZelmoraTtsNumberNormalizer {

// Digits grouped by threes become one run of digits (past twelve digits, the digits one by one): run first, so
// that every later step reads the number the display shows.
QString joinDigitGroups(const QString &text);
// ₸, $, €, ¥, ₽, № and + as words.
QString replaceSigns(QString text);
// Every number of the text as words.
QString normalizeNumbers(const QString &text);

} // namespace ZelmoraTtsNumberNormalizer
