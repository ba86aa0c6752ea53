/*
 * Connects the account pages' Google and Apple buttons to the sign-in handler. A press arrives as
 * a request, handlerScreen turns it into the callbacks and texts the handler works with, and the
 * handler starts the flow for the chosen provider.
 */
#include "app/screens/account/auth_screen_dependencies.h"

#include "app/controllers/account/social_sign_in_handler.h"
#include "app/platform/files/desktop_url_opener.h"
#include "app/platform/http/qt_http_client.h"
#include "app/platform/sign_in/host_google_client_id.h"
#include "app/platform/sign_in/loopback_google_sign_in.h"
#include "app/platform/sign_in/unavailable_apple_sign_in.h"
#include "app/services/account/social_sign_in_texts.h"
#include "app/widgets/kit/snack_bar_host.h"

namespace {

// The screen as the handler sees it; the snack bars go to the page while it is open.
SocialSignInHandler::Screen handlerScreen(const SocialSignInRequest &request)
{
    const bool registration = request.screen == AuthScreenKind::Registration;
    // Page and retry are copied because the callbacks run after `request` has gone. The QPointer
    // turns null with the page, so a late message is dropped instead of reaching a deleted widget.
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
                // The snack bar's action runs the request's own retry, which checks for itself
                // that the page is still open.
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
    // Only a reference to the handler is kept, while the request is taken by value and converted
    // before the flow starts.
    return [&handler](SocialSignInRequest request) {
        SocialSignInHandler::Screen screen = handlerScreen(request);
        handler.start(request.provider == SocialProvider::Google ? handler.signInWithGoogle(std::move(screen))
                                                                 : handler.signInWithApple(std::move(screen)));
    };
}
