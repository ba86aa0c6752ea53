#pragma once

#include "app/models/account/legal_document_content.h"
#include "app/models/account/user_model.h"
#include "app/services/account/social_sign_in_setup.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;
class SocialSignInHandler;
class UserService;

enum class SocialProvider { Google, Apple };
enum class AuthScreenKind { SignIn, Registration };

// What a Google or Apple button hands to the flow that signs in with it: the screen's own service and
// configuration, its busy switch and the screen's success steps for that way.
struct SocialSignInRequest {
    SocialProvider provider;
    AuthScreenKind screen;
    QPointer<QWidget> page;
    std::shared_ptr<UserService> users;
    SocialSignInSetup setup;
    std::function<void(bool busy)> setBusy;
    std::function<void(const UserModel &user)> succeed;
    // The page is open and has not closed meanwhile.
    std::function<bool()> stillShown;
    // Presses the same button again (ignored while the page is busy).
    std::function<void()> retry;
};

// What the sign-in and registration screens are built over; tests give fakes.
struct AuthScreenDependencies {
    using SetupLoader = std::function<QCoro::Task<std::optional<SocialSignInSetup>>(
        std::shared_ptr<UserService> users, std::function<bool()> userPickedMode)>;

    Clock *clock = nullptr;
    // The user service the screen signs in through (the application's; tests give their own).
    std::function<std::shared_ptr<UserService>()> makeUserService;
    SetupLoader loadSocialSetup;
    std::function<void(SocialSignInRequest request)> socialSignIn;
    // Opens a legal document above `from`.
    std::function<void(QWidget *from, LegalDocumentType type)> openLegalDocument;
    // Opens the registration page above `from`: true once it signed the reader in, false for an account made
    // without a session, none when the reader left it.
    std::function<QCoro::Task<std::optional<bool>>(QWidget *from)> openRegistration;

    // Google and Apple buttons run by the handler, with the snack bars on the page; the handler outlives them.
    static std::function<void(SocialSignInRequest request)> socialSignInThrough(SocialSignInHandler &handler);
};
