#pragma once

#include "app/services/account/apple_auth_credential_payload.h"
#include "app/services/account/apple_auth_result.h"

#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;

// The Apple sign-in of one button press as a small state machine: the credential stage, then the back-end stage
// within backendTimeout, every outcome turned into a result, and a second run refused while one is under way.
class AppleAuthFlow {
public:
    static constexpr std::chrono::seconds kBackendTimeout {45};

    using RequestCredential = std::function<QCoro::Task<AppleAuthCredentialPayload>()>;
    using LoginWithBackend = std::function<QCoro::Task<std::optional<UserModel>>(AppleAuthCredentialPayload)>;
    using Log = std::function<void(const QString &line)>;

    struct Steps {
        Log log;
        LoginWithBackend loginWithBackend;
        RequestCredential requestCredential;
    };

    AppleAuthFlow(Clock &clock, Steps steps, std::chrono::milliseconds backendTimeout = kBackendTimeout);

    bool inProgress() const { return m_inProgress; }
    // Called with every change of inProgress; one listener, the screen that runs the flow.
    void onInProgressChanged(std::function<void(bool)> listener) { m_listener = std::move(listener); }

    // Always completes with a result, never with a failure.
    QCoro::Task<AppleAuthResult> run();
    // Releases inProgress and the listener; the flow is not used afterwards.
    void dispose();

    // The text of a failure the flow does not know, as the Apple flow shows it.
    static QString toUserMessage(const std::exception &error);

private:
    void setInProgress(bool value);
    void log(const QString &line) const;

    Clock &m_clock;
    Steps m_steps;
    std::chrono::milliseconds m_backendTimeout;
    bool m_inProgress = false;
    std::function<void(bool)> m_listener;
};
