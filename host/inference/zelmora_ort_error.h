#pragma once

#include <stdexcept>
#include <string>

// The one failure of the inference wrapper: domain "ZelmoraORT", a code and a message shown as it stands.
// Negative codes are the wrapper's own; positive ones are ONNX Runtime's error codes.
class ZelmoraORTError : public std::runtime_error {
public:
    static constexpr const char *kDomain = "ZelmoraORT";
    static constexpr int kGeneric = -1;
    static constexpr int kInputTooSmall = -2;
    static constexpr int kCancelled = -3;
    static constexpr int kUnsupportedOutputType = -4;

    ZelmoraORTError()
        : ZelmoraORTError(0, {})
    {
    }
    ZelmoraORTError(int code, const std::string &message)
        : std::runtime_error(message)
        , m_code(code)
    {
    }

    std::string domain() const { return kDomain; }
    int code() const { return m_code; }
    std::string message() const { return what(); }

private:
    int m_code;
};
