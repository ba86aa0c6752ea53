#pragma once

#include "app/models/account/user_model.h"
#include "app/platform/sign_in/google_sign_in.h"
#include "app/services/account/apple_auth_credential_payload.h"
#include "app/services/account/social_sign_in_setup.h"
#include "app/services/account/social_sign_in_texts.h"

#include <QString>
#include <functional>
#include <list>
#include <memory>
#include <qcoro/qcorotask.h>

class AppleSignIn;
class Clock;
class UserService;

// The Google and Apple buttons of the sign-in and registration screens: one handler that each screen
// parameterises with its texts, its busy switch and its success steps. It shows nothing itself; the screen's
// view shows the snack bars.
class SocialSignInHandler {
public:
    static constexpr std::chrono::seconds kAvailabilityLimit {3};
    static constexpr std::chrono::seconds kRetryOfferDuration {6};

    struct Platform {
        Clock &clock;
        GoogleSignInFactory google;
        std::shared_ptr<AppleSignIn> apple;
    };

    // One screen as the handler sees it.
    struct Screen {
        const SocialSignInScreenTexts *texts = &SocialSignInScreenTexts::signIn();
        bool registration = false;
        std::shared_ptr<UserService> users;
        SocialSignInSetup setup;
        std::function<bool()> stillShown;
        std::function<void(bool busy)> setBusy;
        std::function<void(const QString &message)> showInfo;
        std::function<void(const QString &message)> showError;
        // The 6 s information snack bar with "Қайта көру", which runs the screen's Apple button again.
        std::function<void(const QString &message)> offerRetry;
        std::function<void(const UserModel &user)> succeed;
    };

    explicit SocialSignInHandler(Platform platform);

    QCoro::Task<> signInWithGoogle(Screen screen);
    QCoro::Task<> signInWithApple(Screen screen);
    // Runs a press's task to its end; the handler keeps it meanwhile.
    void start(QCoro::Task<> press);

    // True when a failure text means the reader stopped the sign-in.
    static bool isCanceledGoogleLogin(const QString &text);
    // The given and family names that are not blank, trimmed and joined by one space; none when nothing is left.
    static std::optional<QString> fullName(const std::optional<QString> &given, const std::optional<QString> &family);

private:
    QCoro::Task<std::optional<QString>> resolveGoogleServerClientId(Screen screen);
    QCoro::Task<AppleAuthCredentialPayload> requestAppleCredential(const SocialSignInScreenTexts *texts);
    // Asks for at most kAvailabilityLimit; the retry offer's text when Sign in with Apple cannot be used.
    QCoro::Task<std::optional<QString>> checkAppleAvailability(const SocialSignInScreenTexts *texts);

    Platform m_platform;
    std::list<QCoro::Task<>> m_running;
};
