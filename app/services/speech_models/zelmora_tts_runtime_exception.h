#pragma once

#include "app/utils/errors/user_error.h"

// A failure of the speech synthesis runtime or its model: a Kazakh message and an optional code
// ("model_missing") that the read-aloud engine branches on.
class ZelmoraTtsRuntimeException : public UserError {
public:
    using UserError::UserError;
};
