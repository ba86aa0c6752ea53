#pragma once

#include "app/utils/errors/user_error.h"

// A failure of the speech recognition runtime or its model, with a Kazakh message for the user.
class AiSecretaryRuntimeException : public UserError {
public:
    using UserError::UserError;
    // The code of the failure to find a signed-in user, which the catalogues fall back from.
    static inline const QString kSignInRequired = QStringLiteral("sign_in_required");
};
