#pragma once

#include "app/utils/errors/user_error.h"

// A book request or book path refused before anything was sent or touched: an identifier that cannot name a
// folder, or an address that is not the application's own HTTPS server. It carries only the Kazakh message,
// which is also its text form.
class BookDocumentSecurityException : public UserError {
public:
    explicit BookDocumentSecurityException(QString message)
        : UserError(std::move(message))
    {
    }
};
