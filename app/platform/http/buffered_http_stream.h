#pragma once

#include "app/platform/http/http_stream.h"

// An answer whose body is already in memory, handed on as a stream (a wrapper that had to read the body to
// look at it gives it on this way).
class BufferedHttpStream final : public HttpStream {
public:
    BufferedHttpStream(int status, HttpHeaders headers, QUrl url, QByteArray body);

    // The whole body as one piece, then empty pieces.
    QCoro::Task<QByteArray> read() override;

private:
    QByteArray m_body;
};
