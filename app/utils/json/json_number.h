#pragma once

#include <QtGlobal>
#include <nlohmann/json.hpp>
#include <variant>

// A JSON number as it was written, an integer (120) or a real (120.0), so that a value read and written back
// keeps its form.
class JsonNumber {
public:
    static JsonNumber integer(qint64 value) { return JsonNumber(value); }
    static JsonNumber real(double value) { return JsonNumber(value); }

    bool isInteger() const { return std::holds_alternative<qint64>(m_value); }
    // A real is truncated toward zero (and clamped to the 64-bit range).
    qint64 toInt() const;
    double toDouble() const;
    nlohmann::ordered_json toJson() const;

    bool operator==(const JsonNumber &) const = default;

private:
    explicit JsonNumber(std::variant<qint64, double> value)
        : m_value(value)
    {
    }

    std::variant<qint64, double> m_value;
};
