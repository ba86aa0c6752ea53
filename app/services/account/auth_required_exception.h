#pragma once

#include "app/utils/errors/user_error.h"

// The failure of an operation that needs a signed-in user: there is no usable access token, or the server
// rejected the session. Callers recognise it by its type and show its message.
class AuthRequiredException : public UserError {
public:
    using UserError::UserError;
};
