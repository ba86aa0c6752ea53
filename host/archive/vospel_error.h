#pragma once

#include <stdexcept>
#include <string>

// Failure of the recognition archive reader and of the recogniser: one ready Kazakh message, shown as it stands.
class VospelError : public std::runtime_error {
public:
    explicit VospelError(const std::string &message)
        : std::runtime_error(message)
    {
    }
    std::string message() const { return what(); }
};
