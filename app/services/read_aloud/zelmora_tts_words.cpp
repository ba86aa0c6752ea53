/*
 * Builds Kazakh number words from digits and puts the last word of a phrase into another form.
 * intToKazakh handles the sign and numbers below 1000 itself and passes larger ones to cardinal,
 * which calls it back for each group of three digits. Ordinals and year readings start from that
 * cardinal phrase and change its end or its beginning. eachDigit is the fallback for numbers too
 * large for scale words. The functions share constant tables and keep no state.
 */
#include "app/services/read_aloud/zelmora_tts_words.h"

#include <QStringList>
#include <array>

namespace ZelmoraTtsWords {
namespace {

// The entry for 0 is empty because a zero inside a number is not spoken; code that must say zero
// uses "нөл" itself.
constexpr std::array<QStringView, 10> kUnits
    = {u"", u"бір", u"екі", u"үш", u"төрт", u"бес", u"алты", u"жеті", u"сегіз", u"тоғыз"};
constexpr std::array<QStringView, 10> kTens
    = {u"", u"он", u"жиырма", u"отыз", u"қырық", u"елу", u"алпыс", u"жетпіс", u"сексен", u"тоқсан"};

// One row per number word, found by its cardinal. A word that cardinal or eachDigit can put last
// needs a row here, or withLastWord leaves the phrase unchanged.
struct Forms {
    QStringView word;
    QStringView ordinal;
    QStringView ablative;
    QStringView dative;
};

// Vowel harmony enters only through this table: each form is looked up, never composed from a suffix.
constexpr std::array<Forms, 23> kForms = {{
    {u"нөл", u"нөлінші", u"нөлден", u"нөлге"},
    {u"бір", u"бірінші", u"бірден", u"бірге"},
    {u"екі", u"екінші", u"екіден", u"екіге"},
    {u"үш", u"үшінші", u"үштен", u"үшке"},
    {u"төрт", u"төртінші", u"төрттен", u"төртке"},
    {u"бес", u"бесінші", u"бестен", u"беске"},
    {u"алты", u"алтыншы", u"алтыдан", u"алтыға"},
    {u"жеті", u"жетінші", u"жетіден", u"жетіге"},
    {u"сегіз", u"сегізінші", u"сегізден", u"сегізге"},
    {u"тоғыз", u"тоғызыншы", u"тоғыздан", u"тоғызға"},
    {u"он", u"оныншы", u"оннан", u"онға"},
    {u"жиырма", u"жиырмасыншы", u"жиырмадан", u"жиырмаға"},
    {u"отыз", u"отызыншы", u"отыздан", u"отызға"},
    {u"қырық", u"қырқыншы", u"қырықтан", u"қырыққа"},
    {u"елу", u"елуінші", u"елуден", u"елуге"},
    {u"алпыс", u"алпысыншы", u"алпыстан", u"алпысқа"},
    {u"жетпіс", u"жетпісінші", u"жетпістен", u"жетпіске"},
    {u"сексен", u"сексенінші", u"сексеннен", u"сексенге"},
    {u"тоқсан", u"тоқсаныншы", u"тоқсаннан", u"тоқсанға"},
    {u"жүз", u"жүзінші", u"жүзден", u"жүзге"},
    {u"мың", u"мыңыншы", u"мыңнан", u"мыңға"},
    {u"миллион", u"миллионыншы", u"миллионнан", u"миллионға"},
    {u"миллиард", u"миллиардыншы", u"миллиардтан", u"миллиардқа"},
}};

constexpr std::array<QStringView, 6> kDenominators
    = {u"оннан", u"жүзден", u"мыңнан", u"он мыңнан", u"жүз мыңнан", u"миллионнан"};

struct Scale {
    quint64 value;
    QStringView word;
};

// Largest first, since cardinal takes the remainder after each step.
constexpr std::array<Scale, 3> kScales = {{{1'000'000'000, u"миллиард"}, {1'000'000, u"миллион"}, {1'000, u"мың"}}};
// One more would need a thousand миллиард, and there is no larger scale word.
constexpr quint64 kLargestWithWords = 999'999'999'999;

// Expects 0 to 999; 0 gives an empty list. 705 gives "жеті жүз бес", and 100 gives "жүз" without
// "бір".
QStringList underThousand(int n)
{
    QStringList words;
    const int h = n / 100;
    const int t = (n % 100) / 10;
    const int u = n % 10;
    if (h == 1)
        words << QStringLiteral("жүз");
    else if (h >= 2)
        words << unitWord(h).toString() << QStringLiteral("жүз");
    if (t > 0)
        words << tensWord(t).toString();
    if (u > 0)
        words << unitWord(u).toString();
    return words;
}

QString cardinal(quint64 n)
{
    if (n == 0)
        return QStringLiteral("нөл");
    if (n > kLargestWithWords)
        return eachDigit(QString::number(n));
    QStringList words;
    for (const Scale &scale : kScales) {
        // At most 999, thanks to the limit above and the remainders, so the call to intToKazakh
        // below does not come back here. 2 345 001 gives "екі миллион үш жүз қырық бес мың бір".
        const quint64 q = n / scale.value;
        if (q > 0) {
            // "бір" is said before миллион and миллиард but never before мың.
            if (scale.value == 1000 && q == 1)
                words << scale.word.toString();
            else
                words << intToKazakh(qint64(q)) << scale.word.toString();
        }
        n %= scale.value;
    }
    if (n > 0)
        words << intToKazakh(qint64(n));
    return words.join(u' ');
}

} // namespace

QStringView unitWord(int digit)
{
    // The index is not checked: the caller must pass 0 to 9.
    return kUnits[digit];
}

QStringView tensWord(int tens)
{
    return kTens[tens];
}

QStringView caseForm(QStringView word, CaseForm form)
{
    for (const Forms &entry : kForms) {
        if (entry.word != word)
            continue;
        switch (form) {
        case CaseForm::Ordinal:
            return entry.ordinal;
        case CaseForm::Ablative:
            return entry.ablative;
        case CaseForm::Dative:
            return entry.dative;
        }
    }
    return {};
}

QString withLastWord(const QString &phrase, CaseForm form)
{
    // For a single word this is -1, so the word starts at 0 and nothing is kept before it. "жиырма
    // бес" as an ordinal gives "жиырма бесінші".
    const qsizetype space = phrase.lastIndexOf(u' ');
    const QStringView last = QStringView(phrase).mid(space + 1);
    const QStringView replacement = caseForm(last, form);
    if (replacement.isNull())
        return phrase;
    return phrase.left(space + 1) + replacement.toString();
}

QStringView decimalDenominator(int digits)
{
    // Two decimal digits give "жүзден". The caller must keep to 1 to 6, as the index is not
    // checked.
    return kDenominators[digits - 1];
}

QString intToKazakh(qint64 n)
{
    if (n < 0)
        return QStringLiteral("минус ") + cardinal(0 - quint64(n)); // the magnitude of INT64_MIN fits unsigned
    // Ends the recursion with cardinal. Zero needs its own word because underThousand gives none.
    if (n < 1000)
        return n == 0 ? QStringLiteral("нөл") : underThousand(int(n)).join(u' ');
    return cardinal(quint64(n));
}

QString ordinalKazakh(qint64 n)
{
    return withLastWord(intToKazakh(n), CaseForm::Ordinal);
}

QString calendarYearWords(qint64 year)
{
    const QString words = ordinalKazakh(year);
    // intToKazakh leaves "бір" out before "мың", so it is added here: 1991 gives "бір мың тоғыз
    // жүз тоқсан бірінші", while 2024 starts with "екі мың" already.
    return year >= 1000 && year <= 1999 ? QStringLiteral("бір ") + words : words;
}

QString digitsToKazakh(QStringView digits)
{
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    // Leading zeros are lost when the value fits: "007" gives "жеті". An empty run fails the
    // conversion and gives an empty string.
    return ok ? intToKazakh(value) : eachDigit(digits);
}

QString eachDigit(QStringView digits)
{
    QString out;
    for (const QChar c : digits) {
        if (!out.isEmpty())
            out += u' ';
        // Holds for ASCII digits only; another character would index outside the table.
        const int digit = c.unicode() - u'0';
        out += digit == 0 ? QStringView(u"нөл") : kUnits[digit];
    }
    return out;
}

bool isSpace(char16_t c)
{
    // Differs from QChar::isSpace, which accepts U+0085 and not U+FEFF.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A)
        || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

QString trimmed(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpace(text[begin].unicode()))
        ++begin;
    while (end > begin && isSpace(text[end - 1].unicode()))
        --end;
    // Text made of white space alone ends with begin equal to end and gives an empty string.
    return begin == 0 && end == text.size() ? text : text.mid(begin, end - begin);
}

} // namespace ZelmoraTtsWords
