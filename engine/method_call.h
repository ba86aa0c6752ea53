#pragma once

#include "engine/encodable_value.h"

#include <string>

// One call on a method channel: the method's name and its arguments.
struct MethodCall {
    std::string method;
    EncodableValue arguments;
};
