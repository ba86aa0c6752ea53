#pragma once

#include "app/platform/sign_in/apple_sign_in.h"

#include <chrono>
#include <exception>

class Clock;

// Sign in with Apple for tests: availability and credential from a script, each after an optional wait on the
// clock, so a slow platform needs no real time.
class FakeAppleSignIn final : public AppleSignIn {
public:
    explicit FakeAppleSignIn(Clock &clock)
        : m_clock(clock)
    {
    }

    bool available = true;
    std::chrono::milliseconds availabilityWait {0};
    std::exception_ptr availabilityFailure;
    AppleIdCredential credential;
    std::exception_ptr credentialFailure;
    int credentialRequests = 0;

    QCoro::Task<bool> isAvailable() override;
    QCoro::Task<AppleIdCredential> requestCredential() override;

private:
    Clock &m_clock;
};
