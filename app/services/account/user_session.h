#pragma once

#include "app/utils/async/broadcast_stream.h"
#include "app/utils/async/single_flight.h"
#include "app/utils/async/subscription.h"

// A change of the session: listeners read the session again.
struct SessionChange { };

// The session state that every UserService of the process shares: the signed-out latch, the flag of a refresh
// the server refused, the session-change stream and the one refresh in flight. In memory only: at the next start
// the stores alone decide. Tests make their own.
class UserSession {
public:
    UserSession() = default;
    UserSession(const UserSession &) = delete;
    UserSession &operator=(const UserSession &) = delete;

    static UserSession &process();

    // While set, the service behaves as signed out whatever the stores hold.
    bool signedOut = false;
    // Set when the refresh endpoint answered 401 or 403 or a refresh met a restriction; cleared by a committed
    // refresh and by a sign-in saving a token.
    bool refreshRejected = false;
    BroadcastStream<SessionChange> changes;
    SingleFlight<bool> refresh;

    // Subscribes once to server revocations: each sets the latch and announces a session change.
    void attachRevocationListener();
    bool revocationListenerAttached() const { return m_revocations.isActive(); }

private:
    Subscription m_revocations;
};
