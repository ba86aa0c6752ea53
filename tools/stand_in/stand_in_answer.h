#pragma once

#include "app/utils/network/http_headers.h"
#include "tools/stand_in/stand_in_gate.h"

#include <QList>
#include <chrono>
#include <memory>
#include <optional>

// What the back-end stand-in answers to one request.
struct StandInAnswer {
    int status = 200;
    HttpHeaders headers;
    QByteArray body;
    // Sends the body as these pieces instead, one chunk each (chunked transfer), flushed one by one.
    QList<QByteArray> pieces;
    // Sends the pieces under the whole length announced instead of chunked, so a client can count its progress.
    bool announceLength = false;
    // Pauses this long before each piece after the first (real time, on the server thread).
    std::chrono::milliseconds pieceDelay {0};
    // Waits this long before answering (real time, on the server thread: prefer a gate in tests).
    std::chrono::milliseconds delay {0};
    // Holds before piece number holdAtPiece (0: before the status line) until the gate opens.
    std::shared_ptr<StandInGate> gate;
    int holdAtPiece = 0;
    // When the gate at a piece opens, drops the connection instead of sending the rest: a body cut after what the
    // client has certainly read.
    bool cutAtHold = false;
    // Announces the whole body's length, sends this many bytes and closes the connection.
    std::optional<qsizetype> cutAfterBytes;
    // Answers a one-range Range request with 206 and that slice of the body.
    bool acceptRanges = false;

    static StandInAnswer json(QByteArray body, int status = 200)
    {
        StandInAnswer answer;
        answer.status = status;
        answer.body = std::move(body);
        answer.headers.set("Content-Type", "application/json; charset=utf-8");
        return answer;
    }

    static StandInAnswer text(QByteArray body, int status = 200)
    {
        StandInAnswer answer;
        answer.status = status;
        answer.body = std::move(body);
        answer.headers.set("Content-Type", "text/plain; charset=utf-8");
        return answer;
    }
};
