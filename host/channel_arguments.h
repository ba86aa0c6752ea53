#pragma once

#include "engine/encodable_value.h"

#include <string>

// Readers of a method call's argument map, shared by the host's bridges.
namespace channelArguments {
// The value under key, or null when absent.
const EncodableValue *find(const EncodableMap &arguments, const char *key);
// The string under key, or null when absent or of another type.
const std::string *string(const EncodableMap &arguments, const char *key);
} // namespace channelArguments
