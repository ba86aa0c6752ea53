/*
 * Checks one form field per function, without shared state, and returns the first rule broken, so
 * the order of the tests decides which message appears.
 */
#include "app/utils/account/auth_form_rules.h"

#include "app/utils/account/auth_form_texts.h"
#include "app/utils/text/ecma_regex.h"

using namespace Qt::StringLiterals;

namespace AuthFormRules {

std::optional<QString> signInUsername(const QString &typed)
{
    if (typed.isEmpty())
        return AuthFormTexts::usernameMissing;
    return std::nullopt;
}

std::optional<QString> password(const QString &typed)
{
    if (typed.isEmpty())
        return AuthFormTexts::passwordMissing;
    // size() counts UTF-16 units: five Latin letters fail, six pass.
    if (typed.size() < 6)
        return AuthFormTexts::passwordTooShort;
    return std::nullopt;
}

std::optional<QString> registrationUsername(const QString &typed)
{
    const QString name = typed.trimmed();
    if (name.isEmpty())
        return AuthFormTexts::usernameMissing;
    if (name.size() < 3)
        return AuthFormTexts::usernameTooShort;
    return std::nullopt;
}

std::optional<QString> optionalEmail(const QString &typed)
{
    static const EcmaRegex kEmail(u"^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"_s);
    const QString email = typed.trimmed();
    if (email.isEmpty() || kEmail.test(email))
        return std::nullopt;
    return AuthFormTexts::emailInvalid;
}

std::optional<QString> passwordConfirmation(const QString &typed, const QString &password)
{
    // Tested first, so an empty confirmation is reported as missing even when the password is
    // empty too and the two are equal.
    if (typed.isEmpty())
        return AuthFormTexts::confirmMissing;
    if (typed != password)
        return AuthFormTexts::passwordsDiffer;
    return std::nullopt;
}

} // namespace AuthFormRules
