/*
 * Gives the body away by swapping the member for an empty array, so the second read already
 * returns the empty piece that marks the end.
 */
#include "app/platform/http/buffered_http_stream.h"

BufferedHttpStream::BufferedHttpStream(int status, HttpHeaders headers, QUrl url, QByteArray body)
    : HttpStream(status, std::move(headers), std::move(url))
    , m_body(std::move(body))
{
}

QCoro::Task<QByteArray> BufferedHttpStream::read()
{
    QByteArray piece = std::exchange(m_body, {});
    co_return piece;
}
