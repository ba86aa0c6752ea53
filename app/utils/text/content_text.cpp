/*
 * Classifies white space, trims and collapses it, and converts between JSON values, numbers and
 * text without depending on the locale. The trimming functions and isBlank() share isTrimSpace(),
 * which widens isPatternSpace() by one character, while collapseSpaces() uses the narrower set.
 * textForm() recurses through lists and objects and hands reals to realText(); parseReal() goes
 * the other way, from text to number. Nothing is kept between calls except one constant null value
 * in member().
 */
#include "app/utils/text/content_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace contentText {

bool isPatternSpace(QChar c)
{
    const char16_t u = c.unicode();
    if (u == u' ' || (u >= 0x09 && u <= 0x0D))
        return true;
    // The remaining ASCII characters are settled here, so ordinary text skips the longer list
    // below.
    if (u < 0x80)
        return false;
    return u == 0x00A0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F
        || u == 0x205F || u == 0x3000 || u == 0xFEFF;
}

bool isTrimSpace(QChar c)
{
    return isPatternSpace(c) || c.unicode() == 0x0085;
}

bool isLineTerminator(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029;
}

QString trimmed(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTrimSpace(text[start]))
        ++start;
    while (end > start && isTrimSpace(text[end - 1]))
        --end;
    // Untouched text is returned as the same shared QString, without copying its characters.
    return (start == 0 && end == text.size()) ? text : text.mid(start, end - start);
}

QString trimmedStart(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && isTrimSpace(text[start]))
        ++start;
    return start == 0 ? text : text.mid(start);
}

QString trimmedEnd(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && isTrimSpace(text[end - 1]))
        --end;
    return end == text.size() ? text : text.left(end);
}

bool isBlank(const QString &text)
{
    for (QChar c : text) {
        if (!isTrimSpace(c))
            return false;
    }
    return true;
}

// Runs at the ends shrink to one space but are not removed: " a\t\n b " becomes " a b ". U+0085 is
// kept, as it is not pattern space.
QString collapseSpaces(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool inSpace = false;
    for (QChar c : text) {
        if (isPatternSpace(c)) {
            if (!inSpace)
                out += u' ';
            inSpace = true;
        } else {
            out += c;
            inSpace = false;
        }
    }
    return out;
}

QString string(const ordered_json &value)
{
    // get_ref throws nlohmann's type_error when the value is not a string, so callers check the
    // type first, as textForm() does.
    return QString::fromStdString(value.get_ref<const std::string &>());
}

QString realText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Zero compares equal to negative zero, so only signbit can tell them apart.
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    // Shortest round-trip digits in scientific form, then laid out as the content tools write numbers.
    char buffer[64];
    // The sign is taken off here and put back at the end, so the digit count below is not thrown
    // off by a '-'.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    const QString scientific = QString::fromLatin1(buffer, result.ptr - buffer);
    const qsizetype e = scientific.indexOf(u'e');
    const QString digits = scientific.left(e).remove(u'.');
    const int k = int(digits.size());
    const int n = scientific.mid(e + 1).toInt() + 1; // position of the decimal point within the digits

    QString text;
    // With k digits and the point after digit n: 1500 gives "15", n = 4 and "1500.0"; 123.45 gives
    // n = 3 and "123.45"; 0.00015 gives n = -3 and "0.00015"; 1.5e-7 gives n = -6 and falls
    // through to "1.5e-7". 1e20 has n = 21 and is still written out, 1e21 is not.
    if (k <= n && n <= 21)
        text = digits + QString(n - k, u'0') + QStringLiteral(".0");
    else if (0 < n && n <= 21)
        text = digits.left(n) + u'.' + digits.mid(n);
    else if (-6 < n && n <= 0)
        text = QStringLiteral("0.") + QString(-n, u'0') + digits;
    else
        text = digits.left(1) + (k > 1 ? u'.' + digits.mid(1) : QString())
            + (n - 1 >= 0 ? QStringLiteral("e+") : QStringLiteral("e-")) + QString::number(std::abs(n - 1));
    return value < 0 ? u'-' + text : text;
}

QString textForm(const ordered_json &value)
{
    switch (value.type()) {
    case ordered_json::value_t::null:
        return QStringLiteral("null");
    case ordered_json::value_t::string:
        return string(value);
    case ordered_json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case ordered_json::value_t::number_integer:
        return QString::number(value.get<qint64>());
    case ordered_json::value_t::number_unsigned:
        return QString::number(value.get<quint64>());
    case ordered_json::value_t::number_float:
        return realText(value.get<double>());
    case ordered_json::value_t::array: {
        QStringList parts;
        for (const ordered_json &element : value)
            parts += textForm(element);
        return u'[' + parts.join(u", ") + u']';
    }
    case ordered_json::value_t::object: {
        QStringList parts;
        // Members come out in the order in which the object holds them, and nested strings get no
        // quotes or escapes, so the result is not JSON.
        for (const auto &[key, element] : value.items())
            parts += QString::fromStdString(key) + QStringLiteral(": ") + textForm(element);
        return u'{' + parts.join(u", ") + u'}';
    }
    default:
        return QString();
    }
}

std::optional<qint64> integer(const ordered_json &value)
{
    // This test comes first because is_number_integer() is also true for unsigned values, and
    // reading a large one as signed would wrap it to a negative number.
    if (value.is_number_unsigned()) {
        const quint64 number = value.get<quint64>();
        if (number > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(number);
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    return std::nullopt;
}

// The grammar is checked by hand before from_chars runs, because from_chars stops quietly at the
// first character it cannot use and also accepts spellings such as "inf".
std::optional<double> parseReal(const QString &text)
{
    const QString t = trimmed(text);
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    const QStringView body = QStringView(t).mid(i);
    if (body == u"NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (body == u"Infinity")
        return t.startsWith(u'-') ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    auto digitsFrom = [&t](qsizetype at) {
        qsizetype end = at;
        while (end < t.size() && t[end] >= u'0' && t[end] <= u'9')
            ++end;
        return end - at;
    };
    const qsizetype whole = digitsFrom(i);
    i += whole;
    qsizetype fraction = 0;
    if (i < t.size() && t[i] == u'.') {
        fraction = digitsFrom(i + 1);
        i += 1 + fraction;
    }
    // One side of the point may be empty, so "5." and ".5" pass, but "." and a bare sign do not.
    if (whole == 0 && fraction == 0)
        return std::nullopt;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        qsizetype at = i + 1;
        if (at < t.size() && (t[at] == u'+' || t[at] == u'-'))
            ++at;
        const qsizetype exponent = digitsFrom(at);
        if (exponent == 0)
            return std::nullopt;
        i = at + exponent;
    }
    // Trailing characters make the whole text invalid: "12px" is not read as 12.
    if (i != t.size())
        return std::nullopt;
    // from_chars ignores the locale (a decimal comma must not change how content reads) and takes no "+".
    const std::string latin = (t.startsWith(u'+') ? t.mid(1) : t).toStdString();
    double number = 0;
    const auto result = std::from_chars(latin.data(), latin.data() + latin.size(), number);
    // from_chars leaves the number unchanged on a range error, so the result is chosen from the
    // spelling: "1e400" gives infinity and "-1e-400" gives negative zero.
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond the range of a double: huge numbers read as infinity, tiny ones as zero.
        const std::string wholePart = latin.substr(0, latin.find_first_of(".eE"));
        const bool tiny = latin.find("e-") != std::string::npos || latin.find("E-") != std::string::npos
            || wholePart.find_first_not_of("+-0") == std::string::npos;
        const double magnitude = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        return latin.starts_with('-') ? -magnitude : magnitude;
    }
    return number;
}

ordered_json parseJson(const QString &text)
{
    const std::string utf8 = text.toStdString();
    // The depth is checked on the raw text, before parsing, so a value nested too deep is never
    // built.
    if (json::nestsTooDeep(utf8))
        throw std::runtime_error("JSON nests deeper than " + std::to_string(json::kMaxDepth) + " levels");
    return ordered_json::parse(utf8);
}

// The result refers into the given object, so that object must outlive it. Because an absent
// member yields null and null is not an object, lookups can be chained without checks in between.
const ordered_json &member(const ordered_json &object, const char *key)
{
    static const ordered_json null;
    if (!object.is_object())
        return null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

} // namespace contentText
