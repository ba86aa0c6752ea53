#pragma once

#include "app/utils/errors/user_error.h"

// A changed book's content that was not accepted: it carries only the Kazakh message, which is also its text
// form, so the reader shows it after its own prefix.
class BookContentUploadException : public UserError {
public:
    explicit BookContentUploadException(QString message)
        : UserError(std::move(message))
    {
    }
};
