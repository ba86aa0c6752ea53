/*
 * Turns loosely typed JSON preference values into a bool, a double or an ARGB colour, or into none
 * when the value has no accepted form. Each reader first takes null and the native JSON types, and
 * then falls back to text through `textOf`, which also gives arrays and objects a text form that
 * fails to parse. The colour reader narrows its result to 32 bits by way of `low32` or `parseHex`.
 * Nothing is kept between calls.
 */
#include "app/controllers/settings_value_parsing.h"

#include <QString>
#include <cmath>

namespace {

QString textOf(const ordered_json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return json::compactText(value);
}

// A colour keeps the low 32 bits of the number, as an ARGB integer does.
quint32 low32(qint64 value)
{
    return quint32(quint64(value) & 0xFFFFFFFFull);
}

// Digits beyond 32 bits are cut off, not refused: "1FF112233" gives 0xFF112233. Text that is not
// hexadecimal or overflows 64 bits gives none.
std::optional<quint32> parseHex(const QString &digits)
{
    bool ok = false;
    const qulonglong parsed = digits.toULongLong(&ok, 16);
    if (!ok)
        return std::nullopt;
    return quint32(parsed & 0xFFFFFFFFull);
}

} // namespace

std::optional<bool> SettingsValueParsing::parseBool(const ordered_json *value)
{
    if (value == nullptr || value->is_null())
        return std::nullopt;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_number())
        return value->get<double>() != 0;
    const QString text = textOf(*value).trimmed().toLower();
    if (text == u"true" || text == u"1" || text == u"yes")
        return true;
    if (text == u"false" || text == u"0" || text == u"no")
        return false;
    return std::nullopt;
}

std::optional<double> SettingsValueParsing::parseDouble(const ordered_json *value)
{
    if (value == nullptr || value->is_null())
        return std::nullopt;
    if (value->is_number())
        return value->get<double>();
    QString text = textOf(*value).trimmed();
    // "1,7" becomes "1.7"; a text with both marks, such as "1,234.5", becomes "1.234.5" and is
    // refused.
    text.replace(u',', u'.');
    bool ok = false;
    const double parsed = text.toDouble(&ok);
    if (!ok || !std::isfinite(parsed))
        return std::nullopt;
    return parsed;
}

std::optional<quint32> SettingsValueParsing::parseColorValue(const ordered_json *value)
{
    if (value == nullptr || value->is_null())
        return std::nullopt;
    if (value->is_number_integer())
        return value->is_number_unsigned() ? low32(qint64(value->get<quint64>())) : low32(value->get<qint64>());
    if (value->is_number()) {
        const double number = std::trunc(value->get<double>());
        // The bound lies below the largest qint64 (about 9.22e18), because converting a double
        // outside that range is undefined.
        if (!std::isfinite(number) || std::abs(number) > 9.0e18)
            return std::nullopt;
        return low32(qint64(number));
    }
    const QString text = textOf(*value).trimmed();
    bool ok = false;
    // Decimal is tried before the prefixed forms, so "112233" is the number 112233, that is
    // 0x0001B669, and "-1" gives 0xFFFFFFFF.
    const qlonglong decimal = text.toLongLong(&ok, 10);
    if (ok)
        return low32(decimal);
    if (text.isEmpty())
        return std::nullopt;
    if (text.startsWith(u'#')) {
        const QString digits = text.mid(1);
        if (digits.size() == 6)
            return parseHex(QStringLiteral("FF") + digits);
        if (digits.size() == 8)
            return parseHex(digits);
        return std::nullopt;
    }
    if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
        return parseHex(text.mid(2));
    return std::nullopt;
}
