/*
 * Reads typed fields out of a JSON object and throws the JSON library's own exceptions instead of
 * converting silently. Each public reader fetches its value through field or optionalField and
 * then checks its type and, where needed, its range. A required field must be present and not
 * null, while the optional readers turn both cases into nullopt.
 */
#include "host/archive/strict_json.h"

#include <cmath>
#include <limits>

namespace strictJson {
namespace {
// Uses the library's id 302 for a type mismatch, so callers catch these errors together with its
// own.
[[noreturn]] void wrongType(const Json &value, const char *expected)
{
    throw Json::type_error::create(
        302, std::string("type must be ") + expected + ", but is " + value.type_name(), &value);
}

[[noreturn]] void outOfRange(const Json &value, const char *type)
{
    throw Json::out_of_range::create(406, std::string("number does not fit ") + type + ": " + value.dump(), &value);
}

const Json &field(const Json &object, const char *key)
{
    // Tested first because at() on a value that is not an object would report a different error,
    // 304.
    if (!object.is_object())
        wrongType(object, "object");
    return object.at(key); // out_of_range 403 names the missing key
}

const Json *optionalField(const Json &object, const char *key)
{
    if (!object.is_object())
        wrongType(object, "object");
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

// The parser stores non-negative integers as unsigned, so that case comes first. Without the limit
// test 9223372036854775808, one above the maximum, would turn negative. A number written as 1.0 is
// a float and is refused.
std::int64_t asInt64(const Json &value)
{
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            outOfRange(value, "a signed 64-bit integer");
        return value.get<std::int64_t>();
    }
    if (!value.is_number_integer())
        wrongType(value, "an integer");
    return value.get<std::int64_t>();
}

// Integers are accepted too: 3 reads as 3.0.
double asDouble(const Json &value)
{
    if (!value.is_number())
        wrongType(value, "number");
    return value.get<double>();
}

float asFloat(const Json &value)
{
    const double number = asDouble(value);
    // Only finite values are tested, so 1e39 throws while an infinity or NaN passes through
    // unchanged. Precision is not checked: 0.1 is rounded to the nearest float.
    if (std::isfinite(number) && std::fabs(number) > double(std::numeric_limits<float>::max()))
        outOfRange(value, "a 32-bit float");
    return static_cast<float>(number);
}

bool asBool(const Json &value)
{
    if (!value.is_boolean())
        wrongType(value, "boolean");
    return value.get<bool>();
}
} // namespace

std::int64_t int64(const Json &object, const char *key)
{
    return asInt64(field(object, key));
}

std::uint64_t uint64(const Json &object, const char *key)
{
    const Json &value = field(object, key);
    // is_number_integer holds for both signed and unsigned storage, hence the second test. Parsed
    // -1 is reported as out of range, whereas 1.5 goes on to the type error below.
    if (value.is_number_integer() && !value.is_number_unsigned())
        outOfRange(value, "an unsigned 64-bit integer"); // negative
    if (!value.is_number_unsigned())
        wrongType(value, "an unsigned integer");
    return value.get<std::uint64_t>();
}

double float64(const Json &object, const char *key)
{
    return asDouble(field(object, key));
}

float float32(const Json &object, const char *key)
{
    return asFloat(field(object, key));
}

bool boolean(const Json &object, const char *key)
{
    return asBool(field(object, key));
}

std::string string(const Json &object, const char *key)
{
    const Json &value = field(object, key);
    if (!value.is_string())
        wrongType(value, "string");
    return value.get<std::string>();
}

// A single element that is not a string throws and no partial list is returned; an empty array
// gives an empty list.
std::vector<std::string> stringList(const Json &object, const char *key)
{
    std::vector<std::string> list;
    for (const Json &item : array(object, key)) {
        if (!item.is_string())
            wrongType(item, "string");
        list.push_back(item.get<std::string>());
    }
    return list;
}

// The result refers into the object passed in, so it must not outlive that object.
const Json &array(const Json &object, const char *key)
{
    const Json &value = field(object, key);
    if (!value.is_array())
        wrongType(value, "array");
    return value;
}

// Optional covers absence and null only; a present value of the wrong type or range still throws.
std::optional<float> optionalFloat32(const Json &object, const char *key)
{
    const Json *value = optionalField(object, key);
    return value ? std::optional(asFloat(*value)) : std::nullopt;
}

std::optional<bool> optionalBoolean(const Json &object, const char *key)
{
    const Json *value = optionalField(object, key);
    return value ? std::optional(asBool(*value)) : std::nullopt;
}

// An empty array gives an empty list, distinct from nullopt. A null inside the array throws, since
// only the field itself may be null.
std::optional<std::vector<std::int64_t>> optionalInt64List(const Json &object, const char *key)
{
    const Json *value = optionalField(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_array())
        wrongType(*value, "array");
    std::vector<std::int64_t> list;
    for (const Json &item : *value)
        list.push_back(asInt64(item));
    return list;
}
} // namespace strictJson
