#pragma once

#include <stdexcept>
#include <string>

// Thrown by MethodResponse::valueOrThrow when the channel has no handler or the handler does not implement the method.
class MissingPluginException : public std::runtime_error {
public:
    MissingPluginException(const std::string &method, const std::string &channel)
        : std::runtime_error("No implementation found for method " + method + " on channel " + channel)
    {
    }
};
