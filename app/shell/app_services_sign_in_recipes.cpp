// The owner's recipe for the Google and Apple sign-in handler.

#include "app/controllers/account/social_sign_in_handler.h"
#include "app/platform/files/desktop_url_opener.h"
#include "app/platform/http/qt_http_client.h"
#include "app/platform/sign_in/host_google_client_id.h"
#include "app/platform/sign_in/loopback_google_sign_in.h"
#include "app/platform/sign_in/unavailable_apple_sign_in.h"
#include "app/services/startup/service_registry.h"
#include "app/shell/app_services.h"
#include "app/storage/content_cache_setup.h"

// A press it runs may outlive the page that started it, so the owner keeps it until end().
SocialSignInHandler &AppServices::socialSignIn()
{
    Clock *shared = &clock();
    return registry().get<SocialSignInHandler>([shared] {
        return std::make_shared<SocialSignInHandler>(SocialSignInHandler::Platform {
            .clock = *shared,
            .google = [shared](GoogleSignInConfig config) -> std::unique_ptr<GoogleSignIn> {
                return std::make_unique<LoopbackGoogleSignIn>(
                    LoopbackGoogleSignIn::Dependencies {
                        .clock = *shared,
                        .http = std::make_shared<QtHttpClient>(),
                        .browser = std::make_shared<DesktopUrlOpener>(),
                        .applicationClientId = [] { return askHostGoogleClientId(ContentCacheSetup::hostMessenger()); },
                    },
                    std::move(config));
            },
            .apple = std::make_shared<UnavailableAppleSignIn>(),
        });
    });
}
