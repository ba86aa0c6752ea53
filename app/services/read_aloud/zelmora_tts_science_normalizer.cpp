/*
 * Turns written notation into spoken Kazakh by a fixed chain of text rewrites, each working on the
 * string the one before returned. Numbers with units go first, then bare powers of ten, then
 * formulas and symbols, so a pass sees only what the earlier ones left unread. A unit expression
 * is taken apart from the outside in: the slash, then the product, then the single unit with its
 * power. The passes pad their words with spaces, and normalize() tidies these at the end. The only
 * state is constant tables and patterns built on first use.
 */
#include "app/services/read_aloud/zelmora_tts_science_normalizer.h"

#include "app/services/read_aloud/zelmora_tts_abbreviations.h"
#include "app/services/read_aloud/zelmora_tts_words.h"
#include "app/utils/text/ecma_regex.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <array>

using ZelmoraTtsWords::CaseForm;

namespace {

// The body of a character class, to be pasted between square brackets. The Kazakh letters and Ё/ё
// lie outside the ranges А-Я and а-я, so they are listed one by one.
#define LETTER u"А-Яа-яӘәІіҢңҒғҮүҰұҚқӨөҺһЁёA-Za-z"
// Covers "м2", "м^2", "м²", "с^-1", "с^(-1)" and "с⁻¹". The groups do not capture, so the group
// numbers of the patterns built from it stay put.
#define POWER u"(?:\\^?[23]|[²³]|\\^\\(?-1\\)?|⁻¹)"
// The grouped form comes first and needs at least one group of three digits, so "12 500" is one
// amount and not 12 followed by 500.
#define PLAIN_AMOUNT u"[-−]?(?:\\d{1,3}(?:[ \u00A0]\\d{3})+|\\d+)(?:[.,]\\d+)?"
// An ASCII exponent needs the caret, which keeps "103" a plain number. The multiplication sign may
// also be a Latin or a Cyrillic letter x. spokenAmount() repeats this shape with capture groups,
// so change the two together.
#define SCI_AMOUNT                                                                                                     \
    u"(?:" PLAIN_AMOUNT "\\s*[·×*xх]\\s*)?10\\s*(?:\\^\\s*\\(?\\s*[-−+]?\\d{1,3}\\s*\\)?|[⁻⁺]?[⁰¹²³⁴⁵⁶⁷⁸⁹]{1,3})"

struct Unit {
    QStringView key;
    QStringView words;
};

// "°C" has a Latin C, "°С" a Cyrillic one; every other key is Cyrillic.
constexpr std::array<Unit, 64> kUnits = {{
    {u"нм", u"нанометр"},
    {u"мкм", u"микрометр"},
    {u"мм", u"миллиметр"},
    {u"см", u"сантиметр"},
    {u"дм", u"дециметр"},
    {u"м", u"метр"},
    {u"км", u"километр"},
    {u"мг", u"миллиграмм"},
    {u"г", u"грамм"},
    {u"кг", u"килограмм"},
    {u"т", u"тонна"},
    {u"мл", u"миллилитр"},
    {u"л", u"литр"},
    {u"мс", u"миллисекунд"},
    {u"с", u"секунд"},
    {u"мин", u"минут"},
    {u"сағ", u"сағат"},
    {u"тәул", u"тәулік"},
    {u"Н", u"ньютон"},
    {u"кН", u"килоньютон"},
    {u"мН", u"миллиньютон"},
    {u"Дж", u"джоуль"},
    {u"кДж", u"килоджоуль"},
    {u"МДж", u"мегаджоуль"},
    {u"кал", u"калория"},
    {u"ккал", u"килокалория"},
    {u"эВ", u"электронвольт"},
    {u"Вт", u"ватт"},
    {u"кВт", u"киловатт"},
    {u"МВт", u"мегаватт"},
    {u"Па", u"паскаль"},
    {u"гПа", u"гектопаскаль"},
    {u"кПа", u"килопаскаль"},
    {u"МПа", u"мегапаскаль"},
    {u"атм", u"атмосфера"},
    {u"В", u"вольт"},
    {u"мВ", u"милливольт"},
    {u"кВ", u"киловольт"},
    {u"А", u"ампер"},
    {u"мА", u"миллиампер"},
    {u"мкА", u"микроампер"},
    {u"Ом", u"ом"},
    {u"кОм", u"килоом"},
    {u"МОм", u"мегаом"},
    {u"Кл", u"кулон"},
    {u"Ф", u"фарад"},
    {u"мкФ", u"микрофарад"},
    {u"пФ", u"пикофарад"},
    {u"Тл", u"тесла"},
    {u"Гн", u"генри"},
    {u"Вб", u"вебер"},
    {u"Гц", u"герц"},
    {u"кГц", u"килогерц"},
    {u"МГц", u"мегагерц"},
    {u"°C", u"градус Цельсий"},
    {u"°С", u"градус Цельсий"},
    {u"К", u"кельвин"},
    {u"рад", u"радиан"},
    {u"мкс", u"микросекунд"},
    {u"нс", u"наносекунд"},
    {u"моль", u"моль"},
    {u"ммоль", u"миллимоль"},
    {u"кмоль", u"киломоль"},
    {u"дптр", u"диоптрия"},
}};

// Matching is case-sensitive: "В" is the volt, while "в" has no entry and would come back
// unchanged.
QString unitWordsOf(const QString &key)
{
    for (const Unit &unit : kUnits) {
        if (unit.key == key)
            return unit.words.toString();
    }
    return key;
}

// The unit keys, longest first so that "мкм" wins over "м", as one alternation.
const QString &unitAlt()
{
    static const QString alt = [] {
        QStringList keys;
        for (const Unit &unit : kUnits)
            keys << unit.key.toString(); // letters and a degree sign: nothing to escape
        // atomRe() sets no boundary after the key, so with "м" ahead of "мкм" it would stop at the
        // first letter and read "метр".
        std::stable_sort(
            keys.begin(), keys.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
        return keys.join(u'|');
    }();
    return alt;
}

QString atomPattern()
{
    return QStringLiteral("(?:") + unitAlt() + u')' + QString::fromUtf16(POWER) + u'?';
}

QString productPattern()
{
    return atomPattern() + QString::fromUtf16(u"(?:\\s*[·*]\\s*") + atomPattern() + QStringLiteral(")*");
}

// Groups: 1 the amount, 2 the upper end of a range, 3 the unit expression, 4 a case ending written
// after a hyphen. In "5-10 км" they hold "5", "10", "км" and nothing.
const EcmaRegex &numberUnitRe()
{
    static const EcmaRegex re = [] {
        const QString product = productPattern();
        const QString unit = product + QString::fromUtf16(u"(?:\\s*\\/\\s*(?:\\(\\s*") + product
            + QString::fromUtf16(u"\\s*\\)|") + product + QStringLiteral("))?");
        // The look-behind keeps a match from starting inside a word or a longer number. The
        // look-aheads refuse a unit that runs on into letters or digits, and a school class: in "5
        // А сыныбы" the letter must not be read as amperes.
        const QString pattern = QStringView(u"(?<![\\d" LETTER ".,])(" SCI_AMOUNT "|" PLAIN_AMOUNT
                                            ")(?:\\s*[–—-]\\s*(\\d+(?:[.,]\\d+)?))?\\s*(")
                                    .toString()
            + unit
            + QString::fromUtf16(u")(?:[-‐]([" LETTER "]+))?(?![" LETTER "\\d])(?!\\.[" LETTER "])(?!\\s*«?\\s*сыны)");
        return EcmaRegex(pattern, u"g");
    }();
    return re;
}

const EcmaRegex &atomRe()
{
    static const EcmaRegex re(
        u'(' + unitAlt() + QStringLiteral(")(") + QString::fromUtf16(POWER) + QStringLiteral(")?"));
    return re;
}

// Knows only bare time units. "с²" gives an empty string, which sends unitWords() to the general
// "бөлінген" wording.
QString perTimeWord(QStringView denominator)
{
    if (denominator == u"с")
        return QStringLiteral("секундына");
    if (denominator == u"сағ")
        return QStringLiteral("сағатына");
    if (denominator == u"мин")
        return QStringLiteral("минутына");
    return {};
}

QString withoutSpaces(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!ZelmoraTtsWords::isSpace(c.unicode()))
            out += c;
    }
    return out;
}

} // namespace

QString ZelmoraTtsScienceNormalizer::normalize(const QString &text)
{
    static const EcmaRegex spaceRunRe(u" {2,}", u"g");
    static const EcmaRegex spaceBeforePunctuationRe(u" ([,.;:!?])", u"g");
    QString t = ZelmoraTtsAbbreviations::expand(text);
    // Must run before the powers of ten: "10⁵ Па" has to be taken whole, because once the amount
    // is in words the unit has no number in front of it and stays an abbreviation.
    t = replaceNumberUnits(t);
    t = replacePowersOfTen(t);
    // Must run before replaceSymbols(), which turns the reaction arrows into words; an arrow in
    // the line is what lets doubtful formulas through.
    t = replaceFormulas(t);
    t = replaceSymbols(t);
    t = spaceRunRe.replaceAll(t, u" "); // only spaces: line breaks survive for the list markers
    // Removes a single space only, so it relies on the runs having been collapsed just before.
    t = spaceBeforePunctuationRe.replaceAll(t, u"$1");
    return ZelmoraTtsWords::trimmed(t);
}

// Checks the whole string before speaking it. On a failed check the caller's own text is returned,
// not the copy that has lost its spaces and sign.
QString ZelmoraTtsScienceNormalizer::spokenNumber(const QString &text)
{
    QString t = withoutSpaces(text);
    t.replace(u'−', u'-');
    QString prefix;
    if (t.startsWith(u'-')) {
        t.remove(0, 1);
        prefix = QStringLiteral("минус ");
    }
    // ^(\d+)(?:[.,](\d+))?$
    qsizetype i = 0;
    while (i < t.size() && ZelmoraTtsWords::isAsciiDigit(t[i]))
        ++i;
    const qsizetype integerEnd = i;
    if (integerEnd == 0)
        return text;
    if (i < t.size() && (t[i] == u'.' || t[i] == u',')) {
        ++i;
        while (i < t.size() && ZelmoraTtsWords::isAsciiDigit(t[i]))
            ++i;
        // A separator with no digit after it, as in "5.", is not a decimal number.
        if (i == integerEnd + 1)
            return text;
    }
    if (i != t.size())
        return text;

    const QString whole = prefix + ZelmoraTtsWords::digitsToKazakh(QStringView(t).left(integerEnd));
    if (integerEnd == t.size())
        return whole;
    const QStringView fraction = QStringView(t).mid(integerEnd + 1);
    // The count of digits picks the denominator, so leading zeros are not lost: "0,05" has the
    // fraction "05", which is two digits long and has the value 5. Longer fractions are read digit
    // by digit.
    if (fraction.size() <= 6) {
        return whole + QStringLiteral(" бүтін ") + ZelmoraTtsWords::decimalDenominator(int(fraction.size())).toString()
            + u' ' + ZelmoraTtsWords::intToKazakh(fraction.toLongLong());
    }
    return whole + QStringLiteral(" бүтін ") + ZelmoraTtsWords::eachDigit(fraction);
}

QString ZelmoraTtsScienceNormalizer::spokenAmount(const QString &text)
{
    // Anchored at both ends, with group 1 for the mantissa, 2 for an exponent after a caret and 3
    // for one in superscripts. For "3×10⁸" group 1 is "3" and group 3 is "⁸".
    static const EcmaRegex sciPartsRe(u"^(?:(" PLAIN_AMOUNT ")\\s*[·×*xх]\\s*)?10\\s*(?:\\^\\s*\\(?\\s*([-−+]?\\d{1,3})"
                                      u"\\s*\\)?|([⁻⁺]?[⁰¹²³⁴⁵⁶⁷⁸⁹]{1,3}))$");
    const std::optional<EcmaRegex::Match> m = sciPartsRe.match(ZelmoraTtsWords::trimmed(text));
    if (!m)
        return spokenNumber(text);
    QString exponent = plainDigits(m->hasCaptured(2) ? m->captured(2) : m->captured(3));
    exponent.replace(u'−', u'-');
    exponent.remove(u'+');
    const qint64 e = exponent.toLongLong(); // at most three digits
    // The sign is spoken as a word and the ordinal gets the positive value: "10⁻¹⁹" becomes "-19",
    // then "минус " and the ordinal of 19.
    const QString power
        = e < 0 ? QStringLiteral("минус ") + ZelmoraTtsWords::ordinalKazakh(-e) : ZelmoraTtsWords::ordinalKazakh(e);
    const QString phrase = QStringLiteral("онның ") + power + QStringLiteral(" дәрежесі");
    if (!m->hasCaptured(1))
        return phrase;
    return spokenNumber(m->captured(1)) + QStringLiteral(" көбейту ") + phrase;
}

QString ZelmoraTtsScienceNormalizer::ablative(const QString &phrase)
{
    return ZelmoraTtsWords::withLastWord(phrase, CaseForm::Ablative);
}

QString ZelmoraTtsScienceNormalizer::dative(const QString &phrase)
{
    return ZelmoraTtsWords::withLastWord(phrase, CaseForm::Dative);
}

QString ZelmoraTtsScienceNormalizer::plainDigits(const QString &text)
{
    // Every key is in the Basic Multilingual Plane, so a surrogate pair never matches one and the walk by
    // code units gives the same text as a walk by code points.
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        // The superscripts ¹, ² and ³ have code points of their own, away from the run that holds
        // ⁰ and ⁴ to ⁹, hence the separate branches. The raised minus becomes an ASCII hyphen, the
        // form that the exponent and unit-power code compare with.
        if (u >= 0x2080 && u <= 0x2089)
            c = QChar(u'0' + (u - 0x2080));
        else if (u == 0x2070 || (u >= 0x2074 && u <= 0x2079))
            c = QChar(u'0' + (u - 0x2070));
        else if (u == 0x00B9)
            c = u'1';
        else if (u == 0x00B2)
            c = u'2';
        else if (u == 0x00B3)
            c = u'3';
        else if (u == 0x207B)
            c = u'-';
        else if (u == 0x207A)
            c = u'+';
    }
    return out;
}

QString ZelmoraTtsScienceNormalizer::replaceNumberUnits(const QString &text)
{
    return numberUnitRe().replaceAll(text, [](const EcmaRegex::Match &m) -> QString {
        const auto [prefix, unit] = unitWords(m.captured(3));
        // A range reads "from A to B": the lower end in the ablative, the upper end in the dative,
        // then "дейін".
        const QString amount = !m.hasCaptured(2) ? spokenAmount(m.captured(1))
                                                 : ablative(spokenAmount(m.captured(1))) + u' '
                + dative(spokenNumber(m.captured(2))) + QStringLiteral(" дейін");
        // The case ending joins the unit words directly, so "км-ге" gives "километрге". A "per
        // time" prefix goes ahead of the number: "60 км/сағ" starts with "сағатына".
        return u' ' + prefix + amount + u' ' + unit + m.captured(4) + u' ';
    });
}

// Picks up powers of ten with no known unit after them. The look-behind stops "310^3" from being
// read as 3 followed by a power of ten.
QString ZelmoraTtsScienceNormalizer::replacePowersOfTen(const QString &text)
{
    static const EcmaRegex sciRe(u"(?<![\\d" LETTER "])(" SCI_AMOUNT ")", u"g");
    return sciRe.replaceAll(
        text, [](const EcmaRegex::Match &m) -> QString { return u' ' + spokenAmount(m.captured(1)) + u' '; });
}

std::pair<QString, QString> ZelmoraTtsScienceNormalizer::unitWords(const QString &unit)
{
    // The unit pattern allows one slash, with no white space at either end of the expression.
    const qsizetype slash = unit.indexOf(u'/');
    const QString first = ZelmoraTtsWords::trimmed(slash < 0 ? unit : unit.left(slash));
    const QString words = productWords(first, true);
    if (slash < 0)
        return {QString(), words};
    QString denominator = unit.mid(slash + 1);
    // Drops the brackets around a product, as in "Вт/(м·К)", and also those of "^(-1)", which
    // atomRe() accepts without brackets too.
    denominator.remove(u'(');
    denominator.remove(u')');
    denominator = ZelmoraTtsWords::trimmed(denominator);
    const QString perTime = perTimeWord(denominator);
    if (!perTime.isEmpty() && !first.contains(u'·') && !first.contains(u'*'))
        return {perTime + u' ', words}; // км/сағ: per hour first
    // "м/с²" ends here and reads "метр бөлінген секунд квадрат".
    return {QString(), words + QStringLiteral(" бөлінген ") + productWords(denominator, false)};
}

QString ZelmoraTtsScienceNormalizer::productWords(const QString &product, bool squaresAllowed)
{
    static const EcmaRegex productSplitRe(u"\\s*[·*]\\s*", u"g");
    QStringList pieces = productSplitRe.split(product);
    pieces.removeAll(QString());
    QStringList words;
    // "шаршы" and "текше" are for a unit standing alone: "м²" is "шаршы метр", but "кг·м²" is
    // "килограмм-метр квадрат".
    for (const QString &piece : pieces)
        words << atomWords(piece, squaresAllowed && pieces.size() == 1);
    return words.join(u'-');
}

QString ZelmoraTtsScienceNormalizer::atomWords(const QString &atom, bool squaresAllowed)
{
    const std::optional<EcmaRegex::Match> m = atomRe().match(atom);
    if (!m)
        return atom; // a matched unit expression always holds a unit key
    const QString words = unitWordsOf(m->captured(1));
    if (!m->hasCaptured(2))
        return words;
    // Brings the spellings of a power down to "2", "3" or "-1": "^(-1)" loses its caret and
    // brackets, and "⁻¹" is turned into ASCII.
    QString power = m->captured(2);
    power.remove(u'^');
    power = plainDigits(power);
    power.remove(u'(');
    power.remove(u')');
    if (power == u"-1")
        return words + QStringLiteral(" минус бірінші дәрежеде");
    // The ending also takes in the multiples of the metre, so "см³" reads "текше сантиметр". With
    // -1 handled above, a power other than 2 can only be 3.
    if (squaresAllowed && words.endsWith(u"метр"))
        return (power == u"2" ? QStringLiteral("шаршы ") : QStringLiteral("текше ")) + words;
    return words + (power == u"2" ? QStringLiteral(" квадрат") : QStringLiteral(" куб"));
}
