#pragma once

#include "engine/encodable_value.h"

#include <optional>
#include <string>

// The error answer of a method call: a code callers branch on, a message for people, and any details.
struct MethodError {
    std::string code;
    std::optional<std::string> message;
    EncodableValue details;
};
