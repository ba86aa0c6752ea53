#pragma once

#include <stdexcept>

// Bytes that are not a valid encoding (truncated, unknown type, nested too deep, trailing garbage).
class CodecError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
