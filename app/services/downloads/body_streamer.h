#pragma once

#include "app/utils/async/cancellation.h"

#include <QtGlobal>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

class Clock;
class HttpStream;
class PartialFile;

// An answer larger than its download may take: the server answered, but with nothing this client accepts.
class BodyTooLarge : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Copies an answer's body into a file piece by piece, so a download of any size holds one piece in memory.
class BodyStreamer {
public:
    struct Options {
        // More bytes than this end the copy with BodyTooLarge.
        std::optional<qint64> maxBytes {};
        // With a clock: a body that sends no piece for this long ends with HttpError (IdleTimeout). `abort` must
        // be the request's cancellation token, which stops the transfer.
        Clock *clock = nullptr;
        std::chrono::milliseconds idleLimit {0};
        CancellationToken abort {};
        // After every piece, with the bytes received so far.
        std::function<void(qint64 received)> onPiece {};
    };

    // Reads the body to its end into the open file and answers the byte count. A cut body throws HttpError, a
    // write failure std::runtime_error; the file then holds a part and is the caller's to discard. The stream and
    // the file must outlive the call (it is awaited at once).
    static QCoro::Task<qint64> copy(HttpStream &stream, PartialFile &file, Options options);
};
