/*
 * Runs one Apple sign-in from the credential request to a result. run() awaits the two injected
 * steps in turn, the payload of the first feeding the second, and turns what they return or throw
 * into an AppleAuthResult. m_inProgress links the methods: it bars a second run, and setInProgress
 * reports its changes to the listener. run() touches members after its awaits, so the flow object
 * must stay alive until the task completes.
 */
#include "app/services/account/apple_auth_flow.h"

#include "app/platform/http/http_error.h"
#include "app/services/account/apple_auth_canceled_exception.h"
#include "app/services/account/apple_auth_failure_exception.h"
#include "app/services/account/sign_in_failure_text.h"
#include "app/services/account/social_sign_in_texts.h"
#include "app/utils/async/time_limit.h"
#include "app/utils/errors/exception_type_name.h"

using namespace Qt::StringLiterals;

namespace {

// A time-out comes in two shapes: the limit placed around the back-end step, or an HTTP failure
// that reports one itself.
bool isTimeout(const std::exception &error)
{
    if (dynamic_cast<const TimeLimitExceeded *>(&error))
        return true;
    const auto *http = dynamic_cast<const HttpError *>(&error);
    return http && http->isTimeout();
}

QString boolText(bool value)
{
    return value ? u"true"_s : u"false"_s;
}

} // namespace

AppleAuthFlow::AppleAuthFlow(Clock &clock, Steps steps, std::chrono::milliseconds backendTimeout)
    : m_clock(clock)
    , m_steps(std::move(steps))
    , m_backendTimeout(backendTimeout)
{
}

QCoro::Task<AppleAuthResult> AppleAuthFlow::run()
{
    // Returned before the flag is touched, so the refused call cannot end the progress state of
    // the running one.
    if (m_inProgress) {
        log(u"Flow ignored: already in progress"_s);
        co_return AppleAuthResult::failure(AppleAuthTexts::alreadyRunning);
    }
    setInProgress(true);
    // Declared outside the try so that the time-out handler can choose between the two texts.
    QString stage = u"credential"_s;
    std::optional<AppleAuthResult> result;
    try {
        log(u"Apple credential request started"_s);
        QCoro::Task<AppleAuthCredentialPayload> requesting = m_steps.requestCredential();
        const AppleAuthCredentialPayload payload = co_await std::move(requesting);
        log(u"Apple credential received hasIdentityToken=%1 hasAuthorizationCode=%2"_s.arg(
            boolText(!payload.identityToken.trimmed().isEmpty()),
            boolText(!payload.authorizationCode.trimmed().isEmpty())));
        if (payload.identityToken.trimmed().isEmpty())
            throw AppleAuthFailureException(AppleAuthTexts::tokenMissing);
        stage = u"backend"_s;
        log(u"Backend login request started"_s);
        // Only the back-end step is put under m_backendTimeout; the credential step above gets no
        // limit from here.
        QCoro::Task<std::optional<UserModel>> loggingIn
            = withinTimeLimit(m_clock, m_backendTimeout, m_steps.loginWithBackend(payload));
        std::optional<UserModel> user = co_await std::move(loggingIn);
        if (!user)
            throw AppleAuthFailureException(AppleAuthTexts::noUser);
        log(u"Token saved / session established"_s);
        result = AppleAuthResult::success(std::move(*user));
    } catch (const AppleAuthCanceledException &) {
        log(u"Flow canceled by user"_s);
        result = AppleAuthResult::canceled();
    } catch (const AppleAuthFailureException &error) {
        log(u"Flow failed: "_s + error.message());
        result = AppleAuthResult::failure(error.message());
    } catch (const std::exception &error) {
        if (isTimeout(error)) {
            log(u"Flow timed out at stage="_s + stage);
            result = AppleAuthResult::failure(
                stage == u"credential"_s ? AppleAuthTexts::credentialTimedOut : AppleAuthTexts::backendTimedOut);
        } else {
            log(u"Flow failed with "_s + exceptionTypeName(error));
            result = AppleAuthResult::failure(toUserMessage(error));
        }
    }
    // Success and caught failures both pass here, before co_return, so the listener hears false
    // before the caller gets the result.
    setInProgress(false);
    log(u"Flow completed"_s);
    co_return std::move(*result);
}

void AppleAuthFlow::dispose()
{
    // With the listener dropped first, nobody hears of this change; a run that finishes later
    // finds the flag already false and setInProgress returns at once.
    m_listener = nullptr;
    m_inProgress = false;
}

QString AppleAuthFlow::toUserMessage(const std::exception &error)
{
    return signInFailureText(error, SignInFailurePlace::AppleFlow);
}

void AppleAuthFlow::setInProgress(bool value)
{
    if (m_inProgress == value)
        return;
    m_inProgress = value;
    if (m_listener)
        m_listener(value);
}

void AppleAuthFlow::log(const QString &line) const
{
    if (m_steps.log)
        m_steps.log(line);
}
