#pragma once

#include "app/services/account/social_auth_config.h"
#include "app/utils/json/json.h"

#include <optional>
#include <qcoro/qcorotask.h>

class UserService;

// Whether and how social sign-in is offered: the back end's switches and the region rule.
class SocialAuthSettings {
public:
    explicit SocialAuthSettings(UserService &users);
    SocialAuthSettings(const SocialAuthSettings &) = delete;
    SocialAuthSettings &operator=(const SocialAuthSettings &) = delete;

    // The back end's switches of social sign-in; none when it cannot tell. Sends only "Accept".
    QCoro::Task<std::optional<SocialAuthConfig>> fetchSocialAuthConfig();
    // Social sign-in is offered only where the country is known and is not China.
    QCoro::Task<bool> canUseSocialAuthInCurrentRegion();
    // A switch of the server: booleans, numbers (0 is false) and the words true/false, 1/0, yes/no in any case;
    // anything else, or no value (null), gives the fallback.
    static bool toBool(const ordered_json *value, bool fallback = false);

private:
    UserService &m_users;
};
