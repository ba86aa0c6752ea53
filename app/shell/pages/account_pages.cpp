/*
 * Builds the sign-in, registration and legal document pages and wires them to the services they
 * need. Both sign-in forms get their dependencies from one recipe, so they work on the same user
 * service and clock. The links out of those forms go back through the window's destinations,
 * looked up from the widget the form passes in.
 */
#include "app/shell/pages/account_pages.h"

#include "app/config/legal_settings.h"
#include "app/controllers/navigation/destinations.h"
#include "app/platform/files/desktop_url_opener.h"
#include "app/platform/sign_in/host_google_client_id.h"
#include "app/screens/account/legal_document_screen.h"
#include "app/screens/account/login_screen.h"
#include "app/screens/account/register_screen.h"
#include "app/services/account/user_service.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/shell/app_services.h"
#include "app/storage/content_cache_setup.h"

#include <QPointer>

namespace {

// The destinations live until the registration page has closed.
QCoro::Task<std::optional<bool>> openRegistrationFrom(QPointer<QWidget> from, Clock *clock)
{
    // The registration task runs on the object held here. Awaiting it in this frame keeps that
    // object alive, whereas handing the inner task straight back would destroy it as soon as this
    // function returned.
    const std::unique_ptr<Destinations> destinations = Destinations::on(from, *clock);
    QCoro::Task<std::optional<bool>> opening = destinations->openRegistration();
    co_return co_await std::move(opening);
}

} // namespace

namespace accountPages {

AuthScreenDependencies authDependencies(AppServices &owner)
{
    Clock *clock = &UserService::Context::process().routing.clock;
    // The closures below run long after this call, so they hold plain pointers by value, and the
    // owner has to outlive each page built from them.
    AppServices *services = &owner;
    return {
        .clock = clock,
        // Borrowed: the owner ends it after the last page.
        .makeUserService
        = [services] { return std::shared_ptr<UserService>(std::shared_ptr<void>(), &services->users()); },
        .loadSocialSetup =
            [](std::shared_ptr<UserService> users, std::function<bool()> userPickedMode) {
                // The host's client id is passed as a callback, so the host is asked only if and
                // when the loader calls it.
                return loadSocialSignInSetup(std::move(users), std::move(userPickedMode),
                    [] { return askHostGoogleClientId(ContentCacheSetup::hostMessenger()); });
            },
        .socialSignIn = AuthScreenDependencies::socialSignInThrough(owner.socialSignIn()),
        .openLegalDocument =
            [clock](QWidget *from, LegalDocumentType type) {
                // Nothing comes back from a legal page, so its task is started here and left to
                // the global handler; the registration task below is returned because its result
                // matters.
                GlobalErrorHandler::startGuarded(Destinations::openFrom(
                    from, *clock, [type](Destinations &destinations) { return destinations.openLegalDocument(type); }));
            },
        .openRegistration = [clock](QWidget *from) { return openRegistrationFrom(from, clock); },
    };
}

LoginScreen *makeLogin(AppServices &owner)
{
    return new LoginScreen(authDependencies(owner));
}

RegisterScreen *makeRegistration(AppServices &owner)
{
    return new RegisterScreen(authDependencies(owner));
}

LegalDocumentScreen *makeLegalDocument(LegalDocumentType type)
{
    // The licence address is read once, when the page is made, while a new opener is made for each
    // link.
    return new LegalDocumentScreen(type,
        {[](const QUrl &address) { return DesktopUrlOpener().open(address); },
            LegalSettings::current().vendorLicenceUrl});
}

} // namespace accountPages
