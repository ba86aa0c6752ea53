// The social sign-in switchboard and region rule.
#include "app/services/account/social_auth_settings.h"

#include "app/config/api_config.h"
#include "app/platform/http/qt_http_client.h"
#include "app/services/account/account_restriction_exception.h"
#include "app/services/account/auth_reply_reader.h"
#include "app/services/account/user_service.h"
#include "app/services/server_access/network_region_service.h"

using namespace Qt::StringLiterals;

// Keeps a reference, not ownership: the UserService must outlive this object and the tasks it has
// started, which read it again after suspending.
SocialAuthSettings::SocialAuthSettings(UserService &users)
    : m_users(users)
{
}

// No result means "unknown", not "off": a status other than 200, a body that is not a JSON object
// and a failed request all end there, and the caller picks its own defaults.
QCoro::Task<std::optional<SocialAuthConfig>> SocialAuthSettings::fetchSocialAuthConfig()
{
    try {
        // Asked before sign-in: no token and no device identity.
        HttpRequest request("GET", QUrl(m_users.baseUrl() + UserService::kSocialConfigPath));
        request.headers.set("Accept", "application/json");
        QCoro::Task<HttpResponse> sending = m_users.send(std::move(request));
        const HttpResponse response = co_await std::move(sending);
        if (response.status != 200)
            co_return std::nullopt;
        const std::optional<ordered_json> root = UserService::decodeBody(response);
        if (!root || !root->is_object())
            co_return std::nullopt;
        // Reads one optional text under the first spelling found. It refers to root, so it may be
        // used only while root lives; an absent key gives none.
        const auto text = [&root](std::initializer_list<std::string_view> keys) -> std::optional<QString> {
            const ordered_json *value = json::findAny(*root, keys);
            return value ? AuthReplyReader::normalizeTokenValue(*value) : std::nullopt;
        };
        SocialAuthConfig config;
        config.googleEnabled = toBool(json::findAny(*root, {"googleEnabled"}), true);
        config.appleEnabled = toBool(json::findAny(*root, {"appleEnabled"}), true);
        // The defaults differ on purpose of the switch: a missing Google or Apple key leaves that
        // button on, a missing WhatsApp key leaves it off. Both spellings of the WhatsApp key are
        // accepted.
        config.whatsappEnabled = toBool(json::findAny(*root, {"whatsappEnabled", "whatsAppEnabled"}), false);
        config.googleWebClientId = text({"googleWebClientId", "GoogleWebClientId"});
        config.appleWebClientId = text({"appleWebClientId", "AppleWebClientId"});
        config.appleRedirectUri = text({"appleRedirectUri", "AppleRedirectUri"});
        co_return config;
    } catch (const AccountRestrictionException &) {
        // Passed on so that a restricted account does not read as an unknown switchboard;
        // loadSocialSignInSetup catches this type.
        throw;
    } catch (const std::exception &) {
        // Timeout, connection, a closed service: the switchboard is unknown.
    }
    co_return std::nullopt;
}

// Numbers and texts follow different rules: the number 2 is true because it is not 0, but the text
// "2" is none of the known words and gives the fallback. " YES " is trimmed and lowered first, so
// it is true.
bool SocialAuthSettings::toBool(const ordered_json *value, bool fallback)
{
    if (!value || value->is_null())
        return fallback;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_number())
        return value->get<double>() != 0;
    const QString text = UserModel::textOf(*value).value_or(QString()).trimmed().toLower();
    if (text == u"true" || text == u"1" || text == u"yes")
        return true;
    if (text == u"false" || text == u"0" || text == u"no")
        return false;
    return fallback;
}

QCoro::Task<bool> SocialAuthSettings::canUseSocialAuthInCurrentRegion()
{
    try {
        const ApiConfig &api = m_users.context().routing.api;
        // The context may supply its own client for the lookup; without a factory a new
        // QtHttpClient is made. Either way the client is handed over to the region service below.
        std::shared_ptr<HttpClient> plain
            = m_users.context().plainClient ? m_users.context().plainClient() : std::make_shared<QtHttpClient>();
        // Its own service, closed when this ends whatever the detection did.
        const auto region = std::make_unique<NetworkRegionService>(NetworkRegionService::Dependencies {std::move(plain),
            m_users.context().routing.region, api, m_users.context().preferences, api.settings().geoIpUrls});
        QCoro::Task<std::optional<QString>> detecting = region->detectCurrentCountryCode();
        const std::optional<QString> country = co_await std::move(detecting);
        // Where the country cannot be told, no social sign-in is offered.
        co_return country && !country->isEmpty() && *country != u"CN"_s;
    } catch (const std::exception &) {
        // A failed detection counts as an unknown country, so callers get false here and need not
        // handle an exception from the lookup.
        co_return false;
    }
}
