#pragma once

#include <stdexcept>

// The reader stopped the Apple dialog; nothing is shown for it.
class AppleAuthCanceledException : public std::runtime_error {
public:
    AppleAuthCanceledException()
        : std::runtime_error("Apple sign-in canceled")
    {
    }
};
