#include "app/screens/account/auth_screen_dependencies.h"

#include "app/screens/account/legal_document_screen.h"
#include "app/services/account/user_service.h"
#include "app/widgets/account/auth_texts.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/shell/navigator.h"

AuthScreenDependencies AuthScreenDependencies::process()
{
    return {
        .clock = &UserService::Context::process().routing.clock,
        .makeUserService = [] { return std::make_shared<UserService>(); },
        .loadSocialSetup = loadSocialSignInSetup,
        // Google and Apple sign-in arrive later; until then their buttons say so.
        .socialSignIn =
            [](SocialSignInRequest request) {
                if (request.page)
                    showInfoSnackBar(request.page, AuthTexts::socialUnavailable);
            },
        .openLegalDocument =
            [](QWidget *from, LegalDocumentType type) {
                if (Navigator *navigator = Navigator::of(from))
                    navigator->push(new LegalDocumentScreen(type));
            },
    };
}
