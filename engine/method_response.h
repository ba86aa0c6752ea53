#pragma once

#include "engine/encodable_value.h"
#include "engine/method_error.h"

#include <string>

// What a method call was answered with, as the caller sees it. A channel without a handler and a handler that does
// not implement the method give the same not-implemented answer, as the toolkit's engine does.
class MethodResponse {
public:
    enum class Kind { Success, Error, NotImplemented };

    static MethodResponse success(EncodableValue value);
    static MethodResponse error(MethodError error);
    static MethodResponse notImplemented();

    Kind kind() const { return m_kind; }
    bool isSuccess() const { return m_kind == Kind::Success; }
    bool isError() const { return m_kind == Kind::Error; }
    bool isNotImplemented() const { return m_kind == Kind::NotImplemented; }
    // The success value; null for the other kinds.
    const EncodableValue &value() const { return m_value; }
    // The error; empty for the other kinds.
    const MethodError &error() const { return m_error; }

    // The success value, or PlatformException for an error, or MissingPluginException for not implemented.
    EncodableValue valueOrThrow(const std::string &method, const std::string &channel) const;

private:
    Kind m_kind = Kind::NotImplemented;
    EncodableValue m_value;
    MethodError m_error;
};
