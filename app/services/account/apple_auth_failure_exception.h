#pragma once

#include "app/utils/errors/user_error.h"

// A failure of the Apple flow whose message is ready for the reader.
class AppleAuthFailureException : public UserError {
public:
    using UserError::UserError;
};
