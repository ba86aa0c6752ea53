/*
 * Joins pieces until an empty one marks the end; if read() throws, the pieces gathered so far are
 * dropped.
 */
#include "app/platform/http/http_stream.h"

QCoro::Task<QByteArray> HttpStream::readAll()
{
    QByteArray body;
    for (;;) {
        QByteArray piece = co_await read();
        if (piece.isEmpty())
            break;
        body += piece;
    }
    co_return body;
}
