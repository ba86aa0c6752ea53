/*
 * Converts a number held as a 64-bit integer or a double to whichever form the caller asks for,
 * and keeps the stored form when it becomes JSON.
 */
#include "app/utils/json/json_number.h"

#include <cmath>
#include <limits>

qint64 JsonNumber::toInt() const
{
    if (const qint64 *value = std::get_if<qint64>(&m_value))
        return *value;
    const double real = std::get<double>(m_value);
    // NaN compares false with both bounds below and would reach the cast, so it is answered with 0
    // first.
    if (std::isnan(real))
        return 0;
    // Casting an out-of-range double is undefined, so clamp first.
    if (real >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (real <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(real);
}

double JsonNumber::toDouble() const
{
    if (const qint64 *value = std::get_if<qint64>(&m_value))
        return static_cast<double>(*value);
    return std::get<double>(m_value);
}

nlohmann::ordered_json JsonNumber::toJson() const
{
    if (const qint64 *value = std::get_if<qint64>(&m_value))
        return *value;
    return std::get<double>(m_value);
}
