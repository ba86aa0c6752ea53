/*
 * Turns a caught sign-in exception into the sentence a screen shows. Two platform failure codes
 * are answered from the platform's own message; other exceptions become text, lose a leading
 * "Exception: ", and fall back to the place's sentence when nothing is left.
 */
#include "app/services/account/sign_in_failure_text.h"

#include "app/services/account/user_service_texts.h"
#include "app/utils/errors/user_error.h"
#include "engine/platform_exception.h"

using namespace Qt::StringLiterals;

namespace {

const QString kExceptionPrefix = u"Exception: "_s;

QString emptyFailureText(SignInFailurePlace place)
{
    switch (place) {
    case SignInFailurePlace::RegistrationScreen:
        return SignInTexts::registrationFailedTryAgain;
    case SignInFailurePlace::AppleFlow:
        return SignInTexts::appleFailedTryAgain;
    case SignInFailurePlace::SignInScreen:
    case SignInFailurePlace::WhatsAppPanel:
        break;
    }
    return SignInTexts::signInFailedTryAgain;
}

// How a failure reads as text: a service's sentence carries the "Exception: " prefix the rule removes.
QString textForm(const std::exception &error)
{
    // One without a sentence reads as nothing, so the place's fallback shows rather than a bare "Exception".
    if (const auto *userError = dynamic_cast<const UserError *>(&error))
        return userError->message().trimmed().isEmpty() ? QString() : kExceptionPrefix + userError->message();
    return QString::fromUtf8(error.what());
}

QString textOf(QString text, SignInFailurePlace place)
{
    // Trimmed before the prefix test, so leading blanks cannot hide the prefix in these two
    // places. The screens test the text as it came.
    if (place == SignInFailurePlace::AppleFlow || place == SignInFailurePlace::WhatsAppPanel)
        text = text.trimmed();
    if (text.trimmed().isEmpty())
        return emptyFailureText(place);
    // "Exception: Wrong code " becomes "Wrong code" in every place, since what follows the prefix
    // is trimmed; a prefix followed by nothing gives the fallback.
    if (text.startsWith(kExceptionPrefix)) {
        const QString message = text.mid(kExceptionPrefix.size()).trimmed();
        return message.isEmpty() ? emptyFailureText(place) : message;
    }
    return text;
}

} // namespace

QString signInFailureText(const std::exception &error, SignInFailurePlace place)
{
    if (const auto *platform = dynamic_cast<const PlatformException *>(&error)) {
        // Platform failures with another code fall through to the general rule and show their
        // what() text.
        if (platform->code() == "sign_in_failed" || platform->code() == "network_error") {
            const QString message = QString::fromStdString(platform->message().value_or(std::string())).trimmed();
            return message.isEmpty() ? emptyFailureText(place) : message;
        }
    }
    return textOf(textForm(error), place);
}
