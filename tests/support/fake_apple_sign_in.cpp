/*
 * Plays out a scripted sign-in: only availability waits on the clock, a set exception replaces
 * either answer, and a credential request counts even when it fails.
 */
#include "tests/support/fake_apple_sign_in.h"

#include "app/utils/async/clock.h"

QCoro::Task<bool> FakeAppleSignIn::isAvailable()
{
    if (availabilityWait.count() > 0)
        co_await m_clock.delay(availabilityWait);
    if (availabilityFailure)
        std::rethrow_exception(availabilityFailure);
    co_return available;
}

QCoro::Task<AppleIdCredential> FakeAppleSignIn::requestCredential()
{
    ++credentialRequests;
    if (credentialFailure)
        std::rethrow_exception(credentialFailure);
    AppleIdCredential given = credential;
    co_return given;
}
