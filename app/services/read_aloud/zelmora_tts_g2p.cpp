#include "app/services/read_aloud/zelmora_tts_g2p.h"

#include "app/services/read_aloud/zelmora_tts_words.h"

#include <QStringList>
#include <array>

using ZelmoraTtsWords::CaseForm;

namespace {

struct Scale {
    quint64 value;
    QStringView word;
};

constexpr std::array<Scale, 3> kScales = {{{1'000'000'000, u"миллиард"}, {1'000'000, u"миллион"}, {1'000, u"мың"}}};
constexpr quint64 kLargestWithWords = 999'999'999'999;

QString cardinal(quint64 n)
{
    if (n == 0)
        return QStringLiteral("нөл");
    if (n > kLargestWithWords)
        return ZelmoraTtsWords::eachDigit(QString::number(n));
    QStringList words;
    for (const Scale &scale : kScales) {
        const quint64 q = n / scale.value;
        if (q > 0) {
            // "бір" is said before миллион and миллиард but never before мың.
            if (scale.value == 1000 && q == 1)
                words << scale.word.toString();
            else
                words << ZelmoraTtsG2p::intToKazakh(qint64(q)) << scale.word.toString();
        }
        n %= scale.value;
    }
    if (n > 0)
        words << ZelmoraTtsG2p::intToKazakh(qint64(n));
    return words.join(u' ');
}

} // namespace

QString ZelmoraTtsG2p::intToKazakh(qint64 n)
{
    if (n < 0)
        return QStringLiteral("минус ") + cardinal(0 - quint64(n)); // the magnitude of INT64_MIN fits unsigned
    if (n < 1000)
        return n == 0 ? QStringLiteral("нөл") : underThousand(int(n)).join(u' ');
    return cardinal(quint64(n));
}

QStringList ZelmoraTtsG2p::underThousand(int n)
{
    QStringList words;
    const int h = n / 100;
    const int t = (n % 100) / 10;
    const int u = n % 10;
    if (h == 1)
        words << QStringLiteral("жүз");
    else if (h >= 2)
        words << ZelmoraTtsWords::unitWord(h).toString() << QStringLiteral("жүз");
    if (t > 0)
        words << ZelmoraTtsWords::tensWord(t).toString();
    if (u > 0)
        words << ZelmoraTtsWords::unitWord(u).toString();
    return words;
}

QString ZelmoraTtsG2p::ordinalKazakh(qint64 n)
{
    return ZelmoraTtsWords::withLastWord(intToKazakh(n), CaseForm::Ordinal);
}

QString ZelmoraTtsG2p::calendarYearWords(qint64 year)
{
    const QString words = ordinalKazakh(year);
    return year >= 1000 && year <= 1999 ? QStringLiteral("бір ") + words : words;
}
