#pragma once

#include "app/utils/errors/user_error.h"

// The back end restricted the account or ended the session; the message is ready for the user and the code is
// the back end's restriction code.
class AccountRestrictionException : public UserError {
public:
    AccountRestrictionException(QString message, QString code)
        : UserError(std::move(message), std::move(code))
    {
    }
};
