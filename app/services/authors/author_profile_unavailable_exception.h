#pragma once

#include "app/utils/errors/user_error.h"

// The author's profile is not available in the viewer's region, or the back end does not know the author.
class AuthorProfileUnavailableException : public UserError {
public:
    static inline const QString kCode = QStringLiteral("author_profile_unavailable");

    AuthorProfileUnavailableException()
        : UserError(QStringLiteral("Автор деректері бұл өңірде қолжетімсіз немесе табылмады."), kCode)
    {
    }
};
