#pragma once

#include <stdexcept>

// Outside bytes that do not follow their format (a model bundle, a compressed stream). The data is at fault, not
// the program; callers that have another source (a server fallback) catch it and move on.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
