/*
 * Checks which sentence a failed sign-in shows, given the exception and the place where it
 * happened. Each row builds an exception, passes it by base reference and compares the text for
 * that place.
 */
#include "app/platform/http/http_error.h"
#include "app/services/account/account_restriction_exception.h"
#include "app/services/account/sign_in_failure_text.h"
#include "engine/platform_exception.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

TEST(SignInFailureText, ShowsTheSentenceOrThePlacesFallback)
{
    using enum SignInFailurePlace;
    // Blank text gives the place's own fallback. A UserError is trimmed on the sign-in screen,
    // while an HttpError keeps its spaces there and loses them in the Apple flow. For a
    // PlatformException the code decides: "sign_in_failed" and "network_error" show the message
    // alone, while "canceled" prints code and message together.
    const struct {
        const char *name;
        // Holds different exception types in one table; the pointer keeps the object whole, where
        // storing std::exception by value would slice off the text and code.
        std::shared_ptr<std::exception> error;
        SignInFailurePlace place;
        QString text;
    } rows[] = {
        {"serviceSentence", std::make_shared<UserError>(u"  Invalid username or password "_s), SignInScreen,
            u"Invalid username or password"_s},
        {"restriction", std::make_shared<AccountRestrictionException>(u"Аккаунт шектелген"_s, u"LIMIT"_s),
            RegistrationScreen, u"Аккаунт шектелген"_s},
        {"emptySignIn", std::make_shared<UserError>(u" "_s), SignInScreen, u"Қате шықты, қайтадан байқап көріңіз"_s},
        {"emptyRegistration", std::make_shared<UserError>(QString()), RegistrationScreen,
            u"Тіркелу кезінде қате шықты"_s},
        {"emptyApple", std::make_shared<HttpError>(HttpError::Kind::Network, u"  "_s), AppleFlow,
            u"Қате шықты, қайтадан көріңіз."_s},
        {"emptyPanel", std::make_shared<UserError>(QString()), WhatsAppPanel, u"Қате шықты, қайтадан байқап көріңіз"_s},
        {"screenKeepsOtherTextAsItIs", std::make_shared<HttpError>(HttpError::Kind::Network, u" Connection refused "_s),
            SignInScreen, u" Connection refused "_s},
        {"appleTrimsOtherText", std::make_shared<HttpError>(HttpError::Kind::Network, u" Connection refused "_s),
            AppleFlow, u"Connection refused"_s},
        {"platformSignInFailure",
            std::make_shared<PlatformException>(MethodError {"sign_in_failed", std::string(" Бас тартылды "), {}}),
            SignInScreen, u"Бас тартылды"_s},
        {"platformNetworkFailure",
            std::make_shared<PlatformException>(MethodError {"network_error", std::string("Желі жоқ"), {}}),
            RegistrationScreen, u"Желі жоқ"_s},
        {"otherPlatformFailure",
            std::make_shared<PlatformException>(MethodError {"canceled", std::string("cancelled"), {}}), SignInScreen,
            u"PlatformException(canceled, cancelled)"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The argument's static type is std::exception, so the function has to find the real type
        // at run time.
        EXPECT_EQ(signInFailureText(*row.error, row.place), row.text);
    }
}

} // namespace
