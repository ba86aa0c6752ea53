// Chemical formulas and the symbols of mathematics: element names, coefficients and charges; the pH sign,
// Greek letters, formula variables, fractions, minus signs and operators.
#include "app/services/read_aloud/zelmora_tts_science_normalizer.h"
#include "app/services/read_aloud/zelmora_tts_words.h"
#include "app/utils/text/ecma_regex.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <array>

using Match = EcmaRegex::Match;
using namespace Qt::StringLiterals;

namespace {

// Some symbols are read as letters ("аш", "цэ", "о"), others by the element's name. The table is
// also a filter: formulaWords() gives up on a symbol that is not here, which leaves "A4" as
// written.
const QHash<QString, QString> &elementWords()
{
    static const QHash<QString, QString> table = {{u"H"_s, u"аш"_s}, {u"He"_s, u"гелий"_s}, {u"Li"_s, u"литий"_s},
        {u"Be"_s, u"бериллий"_s}, {u"B"_s, u"бор"_s}, {u"C"_s, u"цэ"_s}, {u"N"_s, u"эн"_s}, {u"O"_s, u"о"_s},
        {u"F"_s, u"фтор"_s}, {u"Ne"_s, u"неон"_s}, {u"Na"_s, u"натрий"_s}, {u"Mg"_s, u"магний"_s},
        {u"Al"_s, u"алюминий"_s}, {u"Si"_s, u"силициум"_s}, {u"P"_s, u"пэ"_s}, {u"S"_s, u"эс"_s}, {u"Cl"_s, u"хлор"_s},
        {u"Ar"_s, u"аргон"_s}, {u"K"_s, u"калий"_s}, {u"Ca"_s, u"кальций"_s}, {u"Ti"_s, u"титан"_s},
        {u"Cr"_s, u"хром"_s}, {u"Mn"_s, u"марганец"_s}, {u"Fe"_s, u"феррум"_s}, {u"Co"_s, u"кобальт"_s},
        {u"Ni"_s, u"никель"_s}, {u"Cu"_s, u"купрум"_s}, {u"Zn"_s, u"цинк"_s}, {u"Br"_s, u"бром"_s},
        {u"Sr"_s, u"стронций"_s}, {u"Ag"_s, u"аргентум"_s}, {u"Sn"_s, u"станнум"_s}, {u"I"_s, u"йод"_s},
        {u"Ba"_s, u"барий"_s}, {u"Pt"_s, u"платина"_s}, {u"Au"_s, u"аурум"_s}, {u"Hg"_s, u"гидраргирум"_s},
        {u"Pb"_s, u"плюмбум"_s}, {u"U"_s, u"уран"_s}};
    return table;
}

// These would pass as formulas: "B2B" is boron, a count and boron again. They are compared with
// the whole body, digits included.
const QSet<QString> &businessCodes()
{
    static const QSet<QString> codes = {u"B2B"_s, u"B2C"_s, u"C2C"_s, u"P2P"_s, u"C2B"_s};
    return codes;
}

// Read without a digit count.
const QSet<QString> &simpleCompounds()
{
    // Compared with the element symbols alone, and consulted only for a body with no digits,
    // charge or arrow. It keeps an acronym such as "USB", whose letters are all element symbols,
    // from being read as a compound.
    static const QSet<QString> compounds
        = {u"HCl"_s, u"HBr"_s, u"HI"_s, u"HF"_s, u"NaCl"_s, u"KCl"_s, u"NaOH"_s, u"KOH"_s, u"LiOH"_s, u"CuO"_s,
            u"ZnO"_s, u"MgO"_s, u"CaO"_s, u"BaO"_s, u"FeO"_s, u"FeS"_s, u"ZnS"_s, u"CuS"_s, u"AgCl"_s, u"NaBr"_s,
            u"KBr"_s, u"KI"_s, u"NaI"_s, u"CO"_s, u"NO"_s, u"HNO"_s, u"NH"_s, u"CaC"_s, u"AgI"_s, u"PbS"_s};
    return compounds;
}

// Single elements read as a formula when a digit count follows (O2, but not C2).
const QSet<QString> &singleElements()
{
    static const QSet<QString> elements = {u"H"_s, u"O"_s, u"N"_s, u"Cl"_s, u"F"_s, u"Br"_s, u"I"_s, u"S"_s, u"P"_s};
    return elements;
}

QStringView greekWords(char16_t c)
{
    switch (c) {
    case u'Δ':
        return u"дельта";
    case u'α':
        return u"альфа";
    case u'β':
        return u"бета";
    case u'γ':
        return u"гамма";
    case u'δ':
        return u"дельта";
    case u'ε':
        return u"эпсилон";
    case u'η':
        return u"эта";
    case u'θ':
        return u"тета";
    case u'λ':
        return u"лямбда";
    case u'μ':
        return u"мю";
    case u'ν':
        return u"ню";
    case u'π':
        return u"пи";
    case u'ρ':
        return u"ро";
    case u'σ':
        return u"сигма";
    case u'τ':
        return u"тау";
    case u'φ':
        return u"фи";
    case u'ω':
        return u"омега";
    case u'Ω':
        return u"омега";
    // A null view means "not a letter to replace", and replaceGreek() tests for just that. Of the
    // capitals, only Δ and Ω are read.
    default:
        return {};
    }
}

// The argument must be 'a' to 'z', as it indexes the table directly. The caller lowers a letter
// that isLatin() has already accepted.
QStringView latinLetterName(char16_t lower)
{
    static constexpr std::array<QStringView, 26> kNames
        = {u"а", u"бэ", u"цэ", u"дэ", u"е", u"эф", u"жэ", u"аш", u"и", u"йот", u"ка", u"эль", u"эм", u"эн", u"о", u"пэ",
            u"ку", u"эр", u"эс", u"тэ", u"у", u"вэ", u"дубль-вэ", u"икс", u"игрек", u"зет"};
    return kNames[lower - u'a'];
}

bool isLatin(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isSubscriptDigit(QChar c)
{
    return c.unicode() >= 0x2080 && c.unicode() <= 0x2089;
}

// The operators next to which a single Latin letter is a formula variable.
bool isVariableOperator(QChar c)
{
    // Holds both the ASCII hyphen and the true minus sign. Brackets count as operators, so in
    // "f(x) = 2" both f and x are variables.
    return QStringView(u"=+·×*/<>≈≤≥()−-").contains(c);
}

bool isSpace(QChar c)
{
    return ZelmoraTtsWords::isSpace(c.unicode());
}

QString replaceGreek(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const QStringView words = greekWords(c.unicode());
        if (words.isNull()) {
            out += c;
        } else {
            // The space after the word also matters to replaceVariables(): "Δt" becomes "дельта
            // t", and it is "дельта" with one white-space character that marks the t as a
            // variable.
            out += u' ';
            out += words;
            out += u' ';
        }
    }
    return out;
}

} // namespace

QString ZelmoraTtsScienceNormalizer::replaceFormulas(const QString &text)
{
    static const EcmaRegex equationArrowRe(u"[→⟶⇄]");
    // Groups: 1 the coefficient, 2 the body, 3 the charge. "2SO4^2-" splits into "2", "SO4" and
    // "^2-". The look-behind and look-ahead keep the match from being cut out of a longer Latin
    // word.
    static const EcmaRegex formulaRe(
        u"(?<![A-Za-z\\d])(\\d*)((?:\\(?(?:[A-Z][a-z]?)(?:\\d+|[₀-₉]+)?\\)?(?:\\d+|[₀-₉]+)?)+)"
        u"((?:\\^\\d?[+-])|[⁰¹²³⁴⁵⁶⁷⁸⁹]*[⁺⁻])?(?![A-Za-z])",
        u"g");
    static const EcmaRegex gasArrowRe(u"\\s*[↑↓]", u"g");
    // Worked line by line so that a reaction arrow vouches only for the formulas on its own line.
    QStringList lines = text.split(u'\n');
    for (QString &line : lines) {
        const bool arrow = equationArrowRe.test(line);
        line = formulaRe.replaceAll(line, [arrow](const Match &m) -> QString {
            const QString charge = m.captured(3);
            const QString words = formulaWords(m.captured(2), !charge.isEmpty(), arrow);
            // Null means the run is not a formula, and the matched text goes back untouched,
            // coefficient and charge included.
            if (words.isNull())
                return m.captured(0);
            const QString coefficient = m.captured(1);
            const QString count
                = coefficient.isEmpty() ? QString() : ZelmoraTtsWords::digitsToKazakh(coefficient) + u' ';
            return u' ' + count + words + chargeWords(charge) + u' ';
        });
        // The gas and precipitate arrows are not spoken; they go together with the white space in
        // front of them.
        line = gasArrowRe.replaceAll(line, u"");
    }
    return lines.join(u'\n');
}

// Walks the body once, collecting spoken words and, beside them, the bare symbols, the element
// count and whether a digit was seen. These then decide whether the run is a formula at all.
// Brackets are silent: "Ca(OH)₂" gives "кальций о аш" and the word for 2.
QString ZelmoraTtsScienceNormalizer::formulaWords(const QString &body, bool hasCharge, bool lineHasArrow)
{
    QStringList words;
    QString letters;
    int elements = 0;
    bool digitSeen = false;
    for (qsizetype i = 0; i < body.size();) {
        const QChar c = body[i];
        if (c == u'(' || c == u')') {
            ++i;
        } else if (c >= u'A' && c <= u'Z') {
            // A lower-case letter belongs to the capital before it, which tells "Co", one element,
            // from "CO", two.
            const qsizetype length = i + 1 < body.size() && body[i + 1] >= u'a' && body[i + 1] <= u'z' ? 2 : 1;
            const QString symbol = body.mid(i, length);
            const auto element = elementWords().constFind(symbol);
            if (element == elementWords().constEnd())
                return {};
            words << *element;
            letters += symbol;
            ++elements;
            i += length;
        } else {
            // A run of ASCII digits or of subscript digits, as the formula pattern wrote them.
            const bool subscript = isSubscriptDigit(c);
            qsizetype end = i;
            while (end < body.size()
                && (subscript ? isSubscriptDigit(body[end]) : ZelmoraTtsWords::isAsciiDigit(body[end])))
                ++end;
            // Without this return, a character that is neither letter, bracket nor digit would
            // leave i where it is and the loop would not end.
            if (end == i)
                return {}; // not a formula body
            words << ZelmoraTtsWords::digitsToKazakh(plainDigits(body.mid(i, end - i)));
            digitSeen = true;
            i = end;
        }
    }
    if (businessCodes().contains(body))
        return {};
    // A charge or an arrow is proof enough. Without either, a body with no digits must be a listed
    // compound, and a lone element must be a listed one: "O2" is read, "K2" stays as written.
    if (!hasCharge && !lineHasArrow) {
        if (!digitSeen && !simpleCompounds().contains(letters))
            return {};
        if (elements == 1 && !singleElements().contains(letters))
            return {};
    }
    return words.join(u' ');
}

QString ZelmoraTtsScienceNormalizer::chargeWords(const QString &charge)
{
    if (charge.isEmpty())
        return {};
    QString t = plainDigits(charge);
    t.remove(u'^');
    const QString sign = t.endsWith(u'+') ? QStringLiteral("плюс") : QStringLiteral("минус");
    // The sign is the last character: "²⁺" becomes "2+", read as the word for 2 and "плюс". A lone
    // "⁺" leaves no digits, so only the sign is spoken.
    const QString digits = t.chopped(1);
    if (digits.isEmpty())
        return u' ' + sign;
    return u' ' + ZelmoraTtsWords::digitsToKazakh(digits) + u' ' + sign;
}

QString ZelmoraTtsScienceNormalizer::replaceSymbols(const QString &text)
{
    // The look-around leaves dates and decimals alone: in "12/05/2024" the first pair is followed
    // by a slash and the second is preceded by one.
    static const EcmaRegex fractionRe(u"(?<![\\d/.,])(\\d{1,3})\\s*\\/\\s*(\\d{1,3})(?![\\d/]|[.,]\\d)", u"g");
    // A minus counts only at the start of a line or after white space, "(" or "=", so the hyphen
    // in "5-10" is left alone.
    static const EcmaRegex minusRe(u"(^|[\\s(=])[−-](?=\\d)", u"gm");
    // Runs before equalsRe, which would otherwise take the "=" out of "=>" and leave the ">"
    // behind.
    static const std::array<std::pair<EcmaRegex, QString>, 8> operators = {{
        {EcmaRegex(u"\\s*≈\\s*", u"g"), u" шамамен тең "_s},
        {EcmaRegex(u"\\s*≤\\s*", u"g"), u" кіші немесе тең "_s},
        {EcmaRegex(u"\\s*≥\\s*", u"g"), u" үлкен немесе тең "_s},
        {EcmaRegex(u"\\s*≠\\s*", u"g"), u" тең емес "_s},
        {EcmaRegex(u"\\s*±\\s*", u"g"), u" плюс-минус "_s},
        {EcmaRegex(u"\\s*(?:→|⟶|=>)\\s*", u"g"), u" тең "_s},
        {EcmaRegex(u"\\s*⇄\\s*", u"g"), u" қайтымды тең "_s},
        {EcmaRegex(u"\\s*√\\s*", u"g"), u" түбір астында "_s},
    }};
    static const EcmaRegex equalsRe(u"(\\S)\\s*=\\s*(?=\\S)", u"g");
    // The right-hand digit is only looked at, not consumed, so in "2×3×4" the 3 can serve as the
    // left side of the next match.
    static const EcmaRegex timesRe(u"(\\d)\\s*[×·]\\s*(?=\\d)", u"g");
    static const EcmaRegex lessRe(u"(\\d)\\s*<\\s*(?=\\d)", u"g");
    static const EcmaRegex greaterRe(u"(\\d)\\s*>\\s*(?=\\d)", u"g");

    QString t = text;
    // "pH" arrives here intact, because the formula pattern does not start at a capital that
    // follows a Latin letter.
    t.replace(u"pH"_s, u" пэ аш "_s);
    t = replaceGreek(t);

    // Clauses end at white space after , ; . ! or ?; the white space itself is kept as it was.
    QString clauses;
    clauses.reserve(t.size());
    qsizetype start = 0;
    // Starts at 1 because it looks back one character. White space is required after the mark, so
    // the decimal comma in "x = 2,5" does not end a clause.
    for (qsizetype i = 1; i < t.size(); ++i) {
        if (!isSpace(t[i]) || !QStringView(u",;.!?").contains(t[i - 1]))
            continue;
        clauses += variablesInFormula(t.mid(start, i - start));
        qsizetype end = i;
        while (end < t.size() && isSpace(t[end]))
            ++end;
        clauses += QStringView(t).mid(i, end - i);
        start = end;
        i = end - 1;
    }
    clauses += variablesInFormula(t.mid(start));
    t = clauses;

    // The denominator is spoken first, in the ablative, then the numerator. Clauses with a
    // comparison sign do not get this far with a slash between digits: variablesInFormula() has
    // already made it "бөлінген".
    t = fractionRe.replaceAll(t, [](const Match &m) -> QString {
        return u' ' + ablative(ZelmoraTtsWords::intToKazakh(m.captured(2).toLongLong())) + u' '
            + ZelmoraTtsWords::intToKazakh(m.captured(1).toLongLong()) + u' ';
    });
    t = minusRe.replaceAll(t, u"$1минус ");
    for (const auto &[re, words] : operators)
        t = re.replaceAll(t, words);
    t = equalsRe.replaceAll(t, u"$1 тең ");
    t = timesRe.replaceAll(t, u"$1 көбейту ");
    t = lessRe.replaceAll(t, u"$1 кіші ");
    return greaterRe.replaceAll(t, u"$1 үлкен ");
}

QString ZelmoraTtsScienceNormalizer::variablesInFormula(const QString &clause)
{
    static const EcmaRegex productOpRe(u"\\s*[·×*]\\s*", u"g");
    static const EcmaRegex divisionRe(
        u"(?<=[А-Яа-яӘәІіҢңҒғҮүҰұҚқӨөҺһ\\d])\\s*\\/\\s*(?=[А-Яа-яӘәІіҢңҒғҮүҰұҚқӨөҺһ\\d])", u"g");
    // A comparison sign is taken as proof that the clause is a formula. Without one the clause is
    // returned as it is, so a stray Latin letter in prose is not read as a variable.
    const bool comparison
        = std::any_of(clause.begin(), clause.end(), [](QChar c) { return QStringView(u"=<>≈≤≥").contains(c); });
    if (!comparison)
        return clause;
    // Variables go first because they are recognised by the signs next to them: in "a·b = 4" the a
    // would no longer be found once "·" had become a word. The division pattern in turn needs
    // Cyrillic letters or digits around the slash, which "s/t" has only as "эс/тэ". "F = m·a"
    // leaves here as "эф = эм көбейту а".
    QString t = replaceVariables(clause);
    t = productOpRe.replaceAll(t, u" көбейту ");
    return divisionRe.replaceAll(t, u" бөлінген ");
}

// The formula-variable pattern has a look-behind of variable length ("an operator and any white space", or
// "дельта" and one white-space character), which the regular-expression engine cannot take, so it is matched
// here by hand. A match is one Latin letter that is not part of a longer Latin word, with an optional subscript
// (subscript digits, or one ASCII digit after an optional underscore), that is either followed by an operator or
// the end of the clause, or preceded by an operator or by "дельта ". Alternatives are tried in the pattern's
// order at each position, and the subscript candidates longest first, as the pattern's backtracking would.
QString ZelmoraTtsScienceNormalizer::replaceVariables(const QString &clause)
{
    const QChar *s = clause.constData();
    const qsizetype n = clause.size();
    const auto subscriptEnds = [&](qsizetype i) {
        QList<qsizetype> ends;
        qsizetype run = i + 1;
        while (run < n && isSubscriptDigit(s[run]))
            ++run;
        // For "v₁₂" the ends are tried after ₂, then after ₁. The bare letter is added last, so
        // the list is never empty.
        for (qsizetype e = run; e > i + 1; --e)
            ends << e;
        if (i + 2 < n && s[i + 1] == u'_' && ZelmoraTtsWords::isAsciiDigit(s[i + 2]))
            ends << i + 3;
        if (i + 1 < n && ZelmoraTtsWords::isAsciiDigit(s[i + 1]))
            ends << i + 2;
        ends << i + 1;
        return ends;
    };
    const auto notLatinAt = [&](qsizetype e) { return e >= n || !isLatin(s[e]); };
    const auto operatorOrEndFrom = [&](qsizetype e) {
        while (e < n && isSpace(s[e]))
            ++e;
        return e == n || isVariableOperator(s[e]);
    };
    const auto operatorBefore = [&](qsizetype i) {
        qsizetype k = i;
        while (k > 0 && isSpace(s[k - 1]))
            --k;
        if (k > 0 && isVariableOperator(s[k - 1]))
            return true;
        // Six letters and one white-space character make seven, hence the bound, which also keeps
        // the view inside the clause.
        return i >= 7 && isSpace(s[i - 1]) && QStringView(s + i - 7, 6) == u"дельта";
    };
    // The end of the match at i, or -1.
    const auto matchAt = [&](qsizetype i) -> qsizetype {
        if (!isLatin(s[i]))
            return -1;
        // A letter inside a Latin word is refused here, and operatorBefore() also fails for it,
        // since the character before it is neither an operator nor white space. So "sin" in
        // "sin(x)" stays whole.
        if (i == 0 || !isLatin(s[i - 1])) {
            for (const qsizetype e : subscriptEnds(i)) {
                if (notLatinAt(e) && operatorOrEndFrom(e))
                    return e;
            }
        }
        // Reached when nothing fitting follows the letter: in "= x м" the x counts because of the
        // "=" before it.
        if (operatorBefore(i)) {
            for (const qsizetype e : subscriptEnds(i)) {
                if (notLatinAt(e))
                    return e;
            }
        }
        return -1;
    };

    QString out;
    out.reserve(n + 16);
    for (qsizetype i = 0; i < n;) {
        // Looks at the clause and not at the output, so letters already replaced still count as
        // Latin neighbours.
        const qsizetype end = matchAt(i);
        if (end < 0) {
            out += s[i++];
            continue;
        }
        out += latinLetterName(s[i].toLower().unicode());
        if (end > i + 1) {
            // "x₁" and "x_1" both come down to "1", spoken after the letter name.
            QString subscript = plainDigits(clause.mid(i + 1, end - i - 1));
            subscript.remove(u'_');
            out += u' ';
            out += ZelmoraTtsWords::digitsToKazakh(subscript);
        }
        i = end;
    }
    return out;
}
