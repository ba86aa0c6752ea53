#pragma once

#include "tools/stand_in/stand_in_answer.h"
#include "tools/stand_in/stand_in_content_fault.h"

#include <QString>
#include <chrono>
#include <optional>
#include <variant>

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

// Which faults a misbehaving back end sends.
enum class StandInFaultKinds {
    transport, // only the faults of the answer's delivery
    content, // only spoiled content, in whole and sound answers
    both,
};

// Makes the back-end stand-in answer a share of its requests with a fault in place of its own answer. Which requests
// fail and how depends only on the seed, the request's method and path and how many such requests came before it, so
// a run that makes the same requests with the same seed meets the same faults. Each family of routes (the path's
// first two segments: "/api/songs", "/uploads/covers") meets the content faults in an order of its own, drawn from
// the seed, so that a family soon meets each of them.
class StandInMisbehaviour {
public:
    struct Fault {
        std::variant<StandInFault, StandInContentFault> kind;
        // Chooses the content fault's form and place.
        quint64 draw = 0;
        bool operator==(const Fault &) const = default;
    };

    // share: 0 (never) to 1 (every request).
    StandInMisbehaviour(double share, quint64 seed, StandInFaultKinds kinds = StandInFaultKinds::both);

    double share() const { return m_share; }
    quint64 seed() const { return m_seed; }
    StandInFaultKinds kinds() const { return m_kinds; }

    // ordinal: how many requests for this method and path came before this one.
    std::optional<Fault> faultFor(const QByteArray &method, const QString &path, quint64 ordinal) const;

    // The answer sent instead of `answer` to a request for the path. A content fault spoils a JSON answer; an answer
    // it does not fit (no JSON, nothing of the kind in it) gets a fault of its delivery instead, drawn alike. The
    // client's idle limit is 15 s: pastTimeLimit waits longer than that.
    // sentName: set to the name of the fault sent.
    static StandInAnswer apply(
        const Fault &fault, const StandInAnswer &answer, const QString &path = {}, QString *sentName = nullptr);
    static StandInAnswer apply(StandInFault fault, const StandInAnswer &answer);
    static QString name(StandInFault fault);

    static constexpr std::chrono::milliseconds kPastTimeLimit {20'000};
    static constexpr std::chrono::milliseconds kTricklePause {400};
    static constexpr int kTricklePieces = 8;

private:
    static StandInFault transportFor(quint64 draw);

    double m_share;
    quint64 m_seed;
    StandInFaultKinds m_kinds;
};
