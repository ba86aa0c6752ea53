/*
 * Builds the three kinds of answer and turns an answer back into a value or an exception. Each
 * factory fills only the field that belongs to its kind, so the others keep their empty defaults.
 */
#include "engine/method_response.h"

#include "engine/missing_plugin_exception.h"
#include "engine/platform_exception.h"

MethodResponse MethodResponse::success(EncodableValue value)
{
    MethodResponse response;
    response.m_kind = Kind::Success;
    response.m_value = std::move(value);
    return response;
}

MethodResponse MethodResponse::error(MethodError error)
{
    MethodResponse response;
    response.m_kind = Kind::Error;
    response.m_error = std::move(error);
    return response;
}

MethodResponse MethodResponse::notImplemented()
{
    // A default-made response already has the kind NotImplemented.
    return MethodResponse();
}

EncodableValue MethodResponse::valueOrThrow(const std::string &method, const std::string &channel) const
{
    switch (m_kind) {
    case Kind::Success:
        return m_value;
    case Kind::Error:
        throw PlatformException(m_error);
    case Kind::NotImplemented:
        // Leaves the switch for the throw below, which also ends the function for the compiler.
        break;
    }
    throw MissingPluginException(method, channel);
}
