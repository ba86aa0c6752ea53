/*
 * Gathers what the sign-in and registration screens need to offer social sign-in. The region rule
 * is asked first, then the back end's switches, then the program's own Google identifier, and each
 * answer can only narrow what the earlier ones allow. Client identifiers are tidied on the way, so
 * a blank one reaches the screen as none.
 */
#include "app/services/account/social_sign_in_setup.h"

#include "app/services/account/account_restriction_exception.h"
#include "app/services/account/user_service.h"

using namespace Qt::StringLiterals;

namespace {

std::optional<QString> trimmedOrNone(const std::optional<QString> &text)
{
    const QString trimmed = text.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

QCoro::Task<std::optional<SocialSignInSetup>> loadSocialSignInSetup(std::shared_ptr<UserService> users,
    std::function<bool()> userPickedMode, std::function<QCoro::Task<std::optional<QString>>()> applicationGoogleClientId)
{
    // A refused region ends here, before the switches are requested.
    const bool allowed = co_await users->canUseSocialAuthInCurrentRegion();
    if (!allowed)
        co_return std::nullopt;
    std::optional<SocialAuthConfig> config;
    try {
        QCoro::Task<std::optional<SocialAuthConfig>> fetching = users->fetchSocialAuthConfig();
        config = co_await std::move(fetching);
    } catch (const AccountRestrictionException &) {
        // The restriction has already ended the session where its code says so; the buttons stay off.
        co_return std::nullopt;
    }
    SocialSignInSetup setup;
    // These fallbacks are not the struct's own defaults, which have all three buttons off: an
    // unknown switchboard still shows Google and Apple.
    setup.googleEnabled = config ? config->googleEnabled : true;
    setup.appleEnabled = config ? config->appleEnabled : true;
    setup.whatsappEnabled = config ? config->whatsappEnabled : false;
    if (setup.whatsappEnabled && !(userPickedMode && userPickedMode()))
        setup.mode = SignInMode::WhatsApp;
    // Asked only while Google is on; without a callable the check is skipped and the switch
    // stands.
    if (setup.googleEnabled && applicationGoogleClientId) {
        QCoro::Task<std::optional<QString>> asking = applicationGoogleClientId();
        const std::optional<QString> own = co_await std::move(asking);
        // The program's own identifier decides only whether the button shows. The identifier
        // handed on comes from the back end and, when missing, does not switch the button off.
        setup.googleEnabled = sanitizeGoogleClientId(own).has_value();
    }
    if (config) {
        setup.googleClientId = sanitizeGoogleClientId(config->googleWebClientId);
        setup.appleWebClientId = trimmedOrNone(config->appleWebClientId);
        setup.appleRedirectUri = trimmedOrNone(config->appleRedirectUri);
    }
    co_return setup;
}

std::optional<QString> sanitizeGoogleClientId(const std::optional<QString> &clientId)
{
    const QString text = clientId.value_or(QString()).trimmed();
    // The first three tests respect case, the last does not: "$(CLIENT)" and "your_client_id" both
    // give none, while " abc " comes back as "abc".
    if (text.isEmpty() || text.startsWith(u"$("_s) || text.contains(u"GOOGLE_IOS_CLIENT_ID"_s)
        || text.contains(u"GOOGLE_WEB_CLIENT_ID"_s) || text.toUpper().contains(u"YOUR_CLIENT_ID"_s))
        return std::nullopt;
    return text;
}
