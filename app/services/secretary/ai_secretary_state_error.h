#pragma once

#include "app/utils/errors/user_error.h"

// A speech operation asked of the client in a state that does not allow it (closed, no model chosen).
class AiSecretaryStateError : public UserError {
public:
    using UserError::UserError;
};
