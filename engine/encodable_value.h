#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

class EncodableValue;

using EncodableList = std::vector<EncodableValue>;
using EncodableMap = std::map<EncodableValue, EncodableValue>;
using EncodableBytes = std::vector<std::uint8_t>;

// A value that crosses a channel: what the standard codec can encode, and nothing else, so that host and App
// exchange plain data rather than C++ objects. Kinds: null, bool, int64, double, string (UTF-8), bytes, list, map.
class EncodableValue {
public:
    using Variant = std::variant<std::monostate, bool, std::int64_t, double, std::string, EncodableBytes, EncodableList,
        EncodableMap>;

    EncodableValue() = default;
    EncodableValue(std::monostate) { }
    EncodableValue(bool value)
        : m_value(value)
    {
    }
    EncodableValue(int value)
        : m_value(std::int64_t {value})
    {
    }
    EncodableValue(long value)
        : m_value(std::int64_t {value})
    {
    }
    EncodableValue(long long value)
        : m_value(static_cast<std::int64_t>(value))
    {
    }
    EncodableValue(double value)
        : m_value(value)
    {
    }
    EncodableValue(const char *text)
        : m_value(std::string(text))
    {
    }
    EncodableValue(std::string text)
        : m_value(std::move(text))
    {
    }
    EncodableValue(EncodableBytes bytes)
        : m_value(std::move(bytes))
    {
    }
    EncodableValue(EncodableList list)
        : m_value(std::move(list))
    {
    }
    EncodableValue(EncodableMap map)
        : m_value(std::move(map))
    {
    }

    bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }
    template<typename T>
    bool holds() const
    {
        return std::holds_alternative<T>(m_value);
    }
    template<typename T>
    const T *getIf() const
    {
        return std::get_if<T>(&m_value);
    }
    template<typename T>
    T *getIf()
    {
        return std::get_if<T>(&m_value);
    }
    const Variant &variant() const { return m_value; }

    // The entry of a map value under a text key; null when this is no map or the key is absent.
    const EncodableValue &operator[](const std::string &key) const;

    // Written out by hand: the variant's own operators recurse through the list and map kinds without end.
    // Values of different kinds order by kind; doubles compare as numbers (NaN equals nothing).
    friend bool operator==(const EncodableValue &a, const EncodableValue &b);
    friend bool operator<(const EncodableValue &a, const EncodableValue &b);

private:
    Variant m_value;
};
