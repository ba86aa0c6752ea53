#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class UserService;

// How the sign-in and registration screens sign in.
enum class SignInMode { Password, WhatsApp };

// What the sign-in and registration screens show beside the password form: the three social buttons, the mode
// they open in and the client identifiers of the Google and Apple flows. A screen opens with the defaults.
struct SocialSignInSetup {
    bool googleEnabled = false;
    bool appleEnabled = false;
    bool whatsappEnabled = false;
    SignInMode mode = SignInMode::Password;
    std::optional<QString> googleClientId = std::nullopt;
    std::optional<QString> appleWebClientId = std::nullopt;
    std::optional<QString> appleRedirectUri = std::nullopt;

    friend bool operator==(const SocialSignInSetup &, const SocialSignInSetup &) = default;
};

// The loader both screens run when they open, through their own session service: none where social sign-in is
// not offered (China, an unknown country, a restricted account), and the screen keeps its opening state;
// otherwise the back end's switches (Google and Apple on, WhatsApp off when it cannot tell). WhatsApp becomes
// the mode only while userPickedMode, read once the switches are in, says the user has not chosen one; else the
// mode is Password, the only one a user can pick while the WhatsApp button is hidden. The screen applies the
// answer only when it is still shown; users stays alive until the loader ends. applicationGoogleClientId, when
// given, answers the program's own Google client identifier: without one the Google flow cannot finish, so its
// button stays hidden whatever the switches say.
QCoro::Task<std::optional<SocialSignInSetup>> loadSocialSignInSetup(std::shared_ptr<UserService> users,
    std::function<bool()> userPickedMode,
    std::function<QCoro::Task<std::optional<QString>>()> applicationGoogleClientId = {});

// A Google client id fit to use: none for a blank text or an unexpanded build placeholder.
std::optional<QString> sanitizeGoogleClientId(const std::optional<QString> &clientId);
