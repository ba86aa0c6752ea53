#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// Field readers for records decoded from archive JSON: a missing key, a wrong type or a number that does not fit
// the field fails with the JSON library's own exception, as a standard decoder would. An optional key may be absent
// or null.
namespace strictJson {
using Json = nlohmann::ordered_json;

std::int64_t int64(const Json &object, const char *key);
std::uint64_t uint64(const Json &object, const char *key);
double float64(const Json &object, const char *key);
float float32(const Json &object, const char *key);
bool boolean(const Json &object, const char *key);
std::string string(const Json &object, const char *key);
std::vector<std::string> stringList(const Json &object, const char *key);
const Json &array(const Json &object, const char *key);

std::optional<float> optionalFloat32(const Json &object, const char *key);
std::optional<bool> optionalBoolean(const Json &object, const char *key);
std::optional<std::vector<std::int64_t>> optionalInt64List(const Json &object, const char *key);
} // namespace strictJson
