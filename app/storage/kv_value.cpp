/*
 * Reads a JSON value as the kind the caller wants, even when it was stored as another. textForm()
 * is the shared middle step: asString() returns it, and asInt() and asDouble() parse it when the
 * value is not already a fitting number. asBool() and asStringList() accept only their own kind. A
 * null value gives an empty optional in all five readers.
 */
#include "app/storage/kv_value.h"

#include <QLocale>
#include <cmath>

namespace kv_value {

namespace {

// The text form of a value: integers in decimal, doubles as the shortest text that reads back the same, lists as
// their elements' text forms in brackets.
QString textForm(const Value &value)
{
    // Returned bare; dump() would add quotes and escapes.
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.is_number_integer())
        return QString::number(value.get<qint64>());
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // Whole numbers below 1e15 keep one decimal, so 3.0 becomes "3.0" and stays distinct from
        // the integer 3, while 0.25 goes on to the shortest form.
        if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15)
            return QString::number(number, 'f', 1);
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    if (value.is_array()) {
        QStringList parts;
        for (const Value &element : value)
            parts << textForm(element);
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    // Reached by a null inside a list, which becomes "null", and by objects.
    return QString::fromStdString(value.dump());
}

} // namespace

std::optional<QString> asString(const Value &value)
{
    if (value.is_null())
        return std::nullopt;
    return textForm(value);
}

std::optional<qint64> asInt(const Value &value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_null())
        return std::nullopt;
    bool ok = false;
    // " 42 " gives 42; "3.5", "true" and numbers beyond 64 bits leave ok false and give nothing.
    const qint64 parsed = textForm(value).trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(parsed) : std::nullopt;
}

std::optional<bool> asBool(const Value &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    return std::nullopt;
}

std::optional<double> asDouble(const Value &value)
{
    if (value.is_number_float())
        return value.get<double>();
    // Integers beyond 2^53 may be rounded.
    if (value.is_number_integer())
        return static_cast<double>(value.get<qint64>());
    if (value.is_null())
        return std::nullopt;
    bool ok = false;
    const double parsed = textForm(value).trimmed().toDouble(&ok);
    return ok ? std::optional<double>(parsed) : std::nullopt;
}

std::optional<QStringList> asStringList(const Value &value)
{
    if (!value.is_array())
        return std::nullopt;
    QStringList list;
    // A null element becomes the text "null" instead of being dropped, so positions hold: ["a",
    // null, 3] reads as "a", "null", "3".
    for (const Value &element : value)
        list << asString(element).value_or(QStringLiteral("null"));
    return list;
}

Value fromStringList(const QStringList &list)
{
    // A default Value is null, so without array() an empty list would read back as missing.
    Value array = Value::array();
    for (const QString &element : list)
        array.push_back(element.toStdString());
    return array;
}

} // namespace kv_value
