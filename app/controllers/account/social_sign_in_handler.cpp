/*
 * Carries a press of the Google or Apple button from the platform's sign-in to the back end's and
 * reports through the callbacks of the Screen it was given. start() keeps the press's coroutine
 * alive. signInWithGoogle runs its steps in line, while signInWithApple checks availability and
 * then hands the credential request and the back-end exchange to an AppleAuthFlow as two
 * callbacks. The screen can go away during a wait, so after one its callbacks run only once
 * stillShown() has agreed.
 */
#include "app/controllers/account/social_sign_in_handler.h"

#include "app/platform/sign_in/apple_sign_in.h"
#include "app/services/account/account_restriction_exception.h"
#include "app/services/account/apple_auth_canceled_exception.h"
#include "app/services/account/apple_auth_failure_exception.h"
#include "app/services/account/apple_auth_flow.h"
#include "app/services/account/sign_in_failure_text.h"
#include "app/services/account/user_service.h"
#include "app/utils/async/time_limit.h"
#include "app/utils/errors/exception_type_name.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace {

// Takes its arguments by value, because the coroutine outlives the call while it waits and
// references could dangle.
QCoro::Task<std::optional<UserModel>> exchangeAppleCredential(
    std::shared_ptr<UserService> users, std::optional<QString> clientId, AppleAuthCredentialPayload payload)
{
    QCoro::Task<UserModel> exchanging = users->loginWithApple({payload.authorizationCode, std::move(clientId),
        payload.fullName, payload.email, payload.identityToken, payload.userIdentifier});
    UserModel user = co_await std::move(exchanging);
    co_return user;
}

// The last stop for an exception that leaves a press. Only its type name is logged, not its
// message.
QCoro::Task<> logFailures(QCoro::Task<> press)
{
    try {
        co_await std::move(press);
    } catch (const std::exception &error) {
        qWarning().noquote() << "[Auth] social sign-in failed:" << exceptionTypeName(error);
    }
}

// Ends the Apple press however it ends: the flow released and the screen's busy flag cleared.
struct AppleFlowRelease {
    // Both refer into the frame of signInWithApple, so this guard must not live longer than that
    // coroutine.
    AppleAuthFlow &flow;
    const SocialSignInHandler::Screen &screen;
    ~AppleFlowRelease()
    {
        flow.dispose();
        if (screen.stillShown())
            screen.setBusy(false);
    }
};

} // namespace

SocialSignInHandler::SocialSignInHandler(Platform platform)
    : m_platform(std::move(platform))
{
}

void SocialSignInHandler::start(QCoro::Task<> press)
{
    // Finished tasks leave the list when the next press starts, not when they end; a running one
    // stays, since destroying its task would give up the handler's hold on it.
    m_running.remove_if([](const QCoro::Task<> &task) { return task.isReady(); });
    m_running.push_back(logFailures(std::move(press)));
}

// Searches the lower-cased text for any of the words, so "Sign-in Cancelled" matches. Both English
// spellings are listed because neither contains the other, and the Kazakh entry is a stem that
// covers several word forms.
bool SocialSignInHandler::isCanceledGoogleLogin(const QString &text)
{
    const QString lower = text.toLower();
    for (const QString &word : {u"canceled"_s, u"cancelled"_s, u"aborted"_s, u"interrupted"_s, u"токтат"_s}) {
        if (lower.contains(word))
            return true;
    }
    return false;
}

std::optional<QString> SocialSignInHandler::fullName(
    const std::optional<QString> &given, const std::optional<QString> &family)
{
    QStringList parts;
    // Blank parts never enter the list, so " Абай " with a blank family name gives "Абай" without
    // a trailing space.
    for (const std::optional<QString> &part : {given, family}) {
        if (part && !part->trimmed().isEmpty())
            parts << part->trimmed();
    }
    const QString joined = parts.join(u' ').trimmed();
    return joined.isEmpty() ? std::nullopt : std::optional<QString>(joined);
}

// A client id from the setup wins and saves the request; a fetched one passes through
// sanitizeGoogleClientId first.
QCoro::Task<std::optional<QString>> SocialSignInHandler::resolveGoogleServerClientId(Screen screen)
{
    if (screen.setup.googleClientId)
        co_return screen.setup.googleClientId;
    QCoro::Task<std::optional<QString>> fetching = screen.users->fetchGoogleClientId(true);
    const std::optional<QString> fetched = co_await std::move(fetching);
    co_return sanitizeGoogleClientId(fetched);
}

QCoro::Task<> SocialSignInHandler::signInWithGoogle(Screen screen)
{
    const SocialSignInScreenTexts &texts = *screen.texts;
    if (!screen.setup.googleEnabled) {
        screen.showInfo(texts.googleDisabled);
        co_return;
    }
    // Busy before the configuration request, so that a second press while it is out starts no second flow.
    screen.setBusy(true);
    try {
        std::optional<QString> serverClientId;
        try {
            QCoro::Task<std::optional<QString>> resolving = resolveGoogleServerClientId(screen);
            serverClientId = co_await std::move(resolving);
        } catch (const AccountRestrictionException &) {
            // Leaves the inner try and so ends the sign-in, whereas other failures here only cost
            // the client id.
            throw;
        } catch (const std::exception &) {
            serverClientId.reset(); // the sign-in goes on; Google may still give an identity token
        }
        if (!screen.stillShown())
            co_return;
        // A new platform service for every press.
        const std::unique_ptr<GoogleSignIn> google
            = m_platform.google({std::nullopt, serverClientId, {u"email"_s, u"profile"_s}});
        co_await google->signOut();
        QCoro::Task<std::optional<GoogleSignInAccount>> signingIn = google->signIn();
        const std::optional<GoogleSignInAccount> account = co_await std::move(signingIn);
        // No account counts as a stop by the reader, so it shows as information and not as an
        // error.
        if (!account) {
            if (screen.stillShown()) {
                screen.showInfo(texts.googleStopped);
                screen.setBusy(false);
            }
            co_return;
        }
        const bool hasId = !account->idToken.value_or(QString()).trimmed().isEmpty();
        const bool hasAccess = !account->accessToken.value_or(QString()).trimmed().isEmpty();
        // A blank token counts as missing. An identity token is enough by itself; an access token
        // alone is accepted only when the server client id is known, so without that id the second
        // check throws.
        if (!hasId && !hasAccess)
            throw UserError(GoogleAuthTexts::tokenMissing);
        if (!hasId && !serverClientId)
            throw UserError(GoogleAuthTexts::idTokenMissing);
        QCoro::Task<UserModel> exchanging = screen.users->loginWithGoogle(
            {account->accessToken, account->displayName, account->email, account->idToken});
        const UserModel user = co_await std::move(exchanging);
        if (screen.stillShown())
            screen.succeed(user);
    } catch (const std::exception &error) {
        if (screen.stillShown()) {
            const QString text = signInFailureText(
                error, screen.registration ? SignInFailurePlace::RegistrationScreen : SignInFailurePlace::SignInScreen);
            // The failure's text decides, not its type: one with a cancel word shows as the
            // "stopped" information.
            if (isCanceledGoogleLogin(text))
                screen.showInfo(texts.googleStopped);
            else
                screen.showError(text);
        }
    }
    // Success and caught failures both arrive here; the early return for a missing account has
    // cleared the flag itself.
    if (screen.stillShown())
        screen.setBusy(false);
}

// Turns each outcome into a text or nothing, and nothing means that Apple sign-in can go on. A
// time-out is caught before the general case so that it keeps its own text.
QCoro::Task<std::optional<QString>> SocialSignInHandler::checkAppleAvailability(const SocialSignInScreenTexts *texts)
{
    try {
        QCoro::Task<bool> asking
            = withinTimeLimit(m_platform.clock, kAvailabilityLimit, m_platform.apple->isAvailable());
        const bool available = co_await std::move(asking);
        co_return available ? std::nullopt : std::optional<QString>(texts->appleUnavailable);
    } catch (const TimeLimitExceeded &) {
        co_return AppleAuthTexts::availabilityTimedOut;
    } catch (const std::exception &) {
        co_return AppleAuthTexts::serviceUnavailable;
    }
}

// Runs as the flow's credential callback. A cancel and a failure leave as different exception
// types, and a failure without a message takes the screen's text. A blank identity token is a
// failure too, while a missing authorization code is passed on as an empty string.
QCoro::Task<AppleAuthCredentialPayload> SocialSignInHandler::requestAppleCredential(
    const SocialSignInScreenTexts *texts)
{
    AppleIdCredential credential;
    try {
        QCoro::Task<AppleIdCredential> requesting = m_platform.apple->requestCredential();
        credential = co_await std::move(requesting);
    } catch (const AppleAuthorizationError &error) {
        if (error.code() == AppleAuthorizationError::Code::canceled)
            throw AppleAuthCanceledException();
        const QString message = error.message().trimmed();
        throw AppleAuthFailureException(message.isEmpty() ? texts->appleCredentialFailed : message);
    }
    const QString identityToken = credential.identityToken.value_or(QString()).trimmed();
    if (identityToken.isEmpty())
        throw AppleAuthFailureException(AppleAuthTexts::tokenMissing);
    co_return AppleAuthCredentialPayload {identityToken, credential.authorizationCode.value_or(QString()),
        credential.userIdentifier, credential.email, fullName(credential.givenName, credential.familyName)};
}

QCoro::Task<> SocialSignInHandler::signInWithApple(Screen screen)
{
    const SocialSignInScreenTexts *texts = screen.texts;
    if (!screen.setup.appleEnabled) {
        screen.showInfo(texts->appleDisabled);
        co_return;
    }
    QCoro::Task<std::optional<QString>> checking = checkAppleAvailability(texts);
    const std::optional<QString> unavailable = co_await std::move(checking);
    if (unavailable) {
        if (screen.stillShown())
            screen.offerRetry(*unavailable);
        co_return;
    }

    const QString prefix = texts->appleLogPrefix;
    const auto log = [prefix](const QString &line) { qDebug().noquote() << prefix + line; };
    const std::shared_ptr<UserService> users = screen.users;
    const std::optional<QString> clientId = screen.setup.appleWebClientId;
    // The callbacks hold copies of the service and the client id but use `this` directly, so the
    // handler must outlive the flow. As a local of the coroutine, the flow ends with the press.
    AppleAuthFlow flow(m_platform.clock,
        {
            .log = log,
            .loginWithBackend =
                [users, clientId](AppleAuthCredentialPayload payload) {
                    return exchangeAppleCredential(users, clientId, std::move(payload));
                },
            .requestCredential = [this, texts] { return requestAppleCredential(texts); },
        });
    flow.onInProgressChanged([screen](bool busy) {
        if (screen.stillShown())
            screen.setBusy(busy);
    });
    // Declared after the flow and therefore destroyed before it: each way out from here on,
    // exceptions included, disposes of a flow that still exists and clears the busy flag.
    const AppleFlowRelease release {flow, screen};
    if (screen.stillShown())
        screen.setBusy(flow.inProgress());
    QCoro::Task<AppleAuthResult> running = flow.run();
    const AppleAuthResult result = co_await std::move(running);
    if (!screen.stillShown())
        co_return;
    switch (result.status()) {
    case AppleAuthStatus::success:
        log(u"UI navigation executed"_s);
        // Relies on a successful result carrying a user.
        screen.succeed(*result.user());
        break;
    case AppleAuthStatus::failure:
        screen.offerRetry(result.message().value_or(texts->appleFallback));
        break;
    // A cancel shows nothing, unlike on the Google path; the guard clears the flag.
    case AppleAuthStatus::canceled:
        break;
    }
}
