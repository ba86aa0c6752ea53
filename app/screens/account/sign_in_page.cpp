/*
 * Pushes a new sign-in page and waits for its result. Anything but a boolean true, including false
 * or an empty result, is reported to the caller as none.
 */
#include "app/screens/account/sign_in_page.h"

#include "app/screens/account/login_screen.h"
#include "app/widgets/kit/navigator.h"

QCoro::Task<std::optional<bool>> openSignInPage(QWidget *context)
{
    Navigator *navigator = Navigator::of(context);
    if (navigator == nullptr)
        co_return std::nullopt;
    QCoro::Task<QVariant> pushing = navigator->pushForResult(new LoginScreen(AuthScreenDependencies::process()));
    const QVariant result = co_await std::move(pushing);
    if (result.typeId() == QMetaType::Bool && result.toBool())
        co_return true;
    co_return std::nullopt;
}
