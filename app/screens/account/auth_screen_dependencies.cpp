#include "app/screens/account/auth_screen_dependencies.h"

#include "app/controllers/account/social_sign_in_handler.h"
#include "app/platform/files/desktop_url_opener.h"
#include "app/platform/http/qt_http_client.h"
#include "app/platform/sign_in/host_google_client_id.h"
#include "app/platform/sign_in/loopback_google_sign_in.h"
#include "app/platform/sign_in/unavailable_apple_sign_in.h"
#include "app/screens/account/legal_document_screen.h"
#include "app/services/account/social_sign_in_texts.h"
#include "app/services/account/user_service.h"
#include "app/storage/content_cache_setup.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/kit/snack_bar_host.h"

namespace {

SocialSignInHandler &processSocialSignIn()
{
    static SocialSignInHandler handler(SocialSignInHandler::Platform {
        .clock = UserService::Context::process().routing.clock,
        .google = [](GoogleSignInConfig config) -> std::unique_ptr<GoogleSignIn> {
            return std::make_unique<LoopbackGoogleSignIn>(
                LoopbackGoogleSignIn::Dependencies {
                    .clock = UserService::Context::process().routing.clock,
                    .http = std::make_shared<QtHttpClient>(),
                    .browser = std::make_shared<DesktopUrlOpener>(),
                    .applicationClientId = [] { return askHostGoogleClientId(ContentCacheSetup::hostMessenger()); },
                },
                std::move(config));
        },
        .apple = std::make_shared<UnavailableAppleSignIn>(),
    });
    return handler;
}

// The screen as the handler sees it; the snack bars go to the page while it is open.
SocialSignInHandler::Screen handlerScreen(const SocialSignInRequest &request)
{
    const bool registration = request.screen == AuthScreenKind::Registration;
    const QPointer<QWidget> page = request.page;
    const std::function<void()> retry = request.retry;
    return {
        .texts = registration ? &SocialSignInScreenTexts::registration() : &SocialSignInScreenTexts::signIn(),
        .registration = registration,
        .users = request.users,
        .setup = request.setup,
        .stillShown = request.stillShown,
        .setBusy = request.setBusy,
        .showInfo =
            [page](const QString &message) {
                if (page)
                    showInfoSnackBar(page, message);
            },
        .showError =
            [page](const QString &message) {
                if (page)
                    showErrorSnackBar(page, message);
            },
        .offerRetry =
            [page, retry](const QString &message) {
                if (page)
                    showInfoSnackBar(page, message, SnackBarAction {AppleAuthTexts::retry, retry},
                        SocialSignInHandler::kRetryOfferDuration);
            },
        .succeed = request.succeed,
    };
}

} // namespace

std::function<void(SocialSignInRequest request)> AuthScreenDependencies::socialSignInThrough(
    SocialSignInHandler &handler)
{
    return [&handler](SocialSignInRequest request) {
        SocialSignInHandler::Screen screen = handlerScreen(request);
        handler.start(request.provider == SocialProvider::Google ? handler.signInWithGoogle(std::move(screen))
                                                                 : handler.signInWithApple(std::move(screen)));
    };
}

AuthScreenDependencies AuthScreenDependencies::process()
{
    return {
        .clock = &UserService::Context::process().routing.clock,
        .makeUserService
        = [] { return std::shared_ptr<UserService>(std::shared_ptr<void>(), &UserService::instance()); },
        .loadSocialSetup =
            [](std::shared_ptr<UserService> users, std::function<bool()> userPickedMode) {
                return loadSocialSignInSetup(std::move(users), std::move(userPickedMode),
                    [] { return askHostGoogleClientId(ContentCacheSetup::hostMessenger()); });
            },
        .socialSignIn = socialSignInThrough(processSocialSignIn()),
        .openLegalDocument =
            [](QWidget *from, LegalDocumentType type) {
                if (Navigator *navigator = Navigator::of(from))
                    navigator->push(new LegalDocumentScreen(type));
            },
    };
}
