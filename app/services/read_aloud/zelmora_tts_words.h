#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

// Kazakh number words shared by the read-aloud normalisers, and the JavaScript white-space rules their
// hand-written scans follow so that they agree with the patterns around them.
namespace ZelmoraTtsWords {

enum class CaseForm { Ordinal, Ablative, Dative };

// Words of 0 to 9 ("" for 0), and of the tens 0 to 90 ("" for 0).
QStringView unitWord(int digit);
QStringView tensWord(int tens);

// The form of one cardinal number word ("бес" gives "бесінші", "бестен", "беске"); null for any other word.
QStringView caseForm(QStringView word, CaseForm form);

// The phrase with its last word replaced by that form when the last word is a number word.
QString withLastWord(const QString &phrase, CaseForm form);

// The ablative of ten to the power `digits` (1 to 6), the denominator of a decimal fraction.
QStringView decimalDenominator(int digits);

// Cardinal words; above 999 999 999 999 the digits are read one by one.
QString intToKazakh(qint64 n);
// Cardinal words with the last word in its ordinal form.
QString ordinalKazakh(qint64 n);
// The ordinal of a year as a date reads it: "бір" before the thousands of 1000 to 1999.
QString calendarYearWords(qint64 year);

// Cardinal words of a run of ASCII digits. A run too long for 64 bits is read digit by digit, so a long
// number in a book never stops the reading.
QString digitsToKazakh(QStringView digits);

// Every digit read as a one-digit number, joined by single spaces.
QString eachDigit(QStringView digits);

inline bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// JavaScript's \s: Unicode white space, line terminators and U+FEFF.
bool isSpace(char16_t c);
// JavaScript's String.prototype.trim.
QString trimmed(const QString &text);

} // namespace ZelmoraTtsWords
