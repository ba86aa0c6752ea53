#pragma once

#include "tools/stand_in/stand_in_answer.h"

#include <QString>
#include <chrono>
#include <optional>

// The ways a misbehaving back end fails a request.
enum class StandInFault {
    serverError, // 500 with a JSON error
    unavailable, // 503 with Retry-After
    tokenExpired, // 401, as when the access token has run out
    htmlPage, // 200 with an HTML page, as a captive portal or a proxy answers
    cutBody, // the whole length announced, half the body sent, the connection closed
    trickle, // the body in small pieces with pauses between them
    reset, // the headers, then the connection closed before any byte of the body
    pastTimeLimit, // the answer only after the client has stopped waiting
};

// Makes the back-end stand-in answer a share of its requests with a fault in place of its own answer. Which requests
// fail and how depends only on the seed, the request's method and path and how many such requests came before it, so
// a run that makes the same requests with the same seed meets the same faults.
class StandInMisbehaviour {
public:
    // share: 0 (never) to 1 (every request).
    StandInMisbehaviour(double share, quint64 seed);

    double share() const { return m_share; }
    quint64 seed() const { return m_seed; }

    // ordinal: how many requests for this method and path came before this one.
    std::optional<StandInFault> faultFor(const QByteArray &method, const QString &path, quint64 ordinal) const;

    // The answer sent instead of `answer`. The client's idle limit is 15 s: pastTimeLimit waits longer than that.
    static StandInAnswer apply(StandInFault fault, const StandInAnswer &answer);
    static QString name(StandInFault fault);

    static constexpr std::chrono::milliseconds kPastTimeLimit {20'000};
    static constexpr std::chrono::milliseconds kTricklePause {400};
    static constexpr int kTricklePieces = 8;

private:
    double m_share;
    quint64 m_seed;
};
