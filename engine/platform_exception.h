#pragma once

#include "engine/method_error.h"

#include <stdexcept>

// Thrown by MethodResponse::valueOrThrow for an error answer; carries the answer's code, message and details.
class PlatformException : public std::runtime_error {
public:
    explicit PlatformException(MethodError error)
        : std::runtime_error("PlatformException(" + error.code + ", " + error.message.value_or("null") + ")")
        , m_error(std::move(error))
    {
    }
    const std::string &code() const { return m_error.code; }
    const std::optional<std::string> &message() const { return m_error.message; }
    const EncodableValue &details() const { return m_error.details; }

private:
    MethodError m_error;
};
