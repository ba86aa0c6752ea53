/*
 * Tells callers that Apple sign-in is unavailable and fails any credential request.
 */
#include "app/platform/sign_in/unavailable_apple_sign_in.h"

QCoro::Task<bool> UnavailableAppleSignIn::isAvailable()
{
    co_return false;
}

QCoro::Task<AppleIdCredential> UnavailableAppleSignIn::requestCredential()
{
    throw AppleAuthorizationError(AppleAuthorizationError::Code::failed, {});
    // Makes this function a coroutine, so the exception reaches the awaiting caller.
    co_return {};
}
