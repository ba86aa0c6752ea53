#pragma once

#include "app/utils/network/http_headers.h"

#include <QUrl>
#include <qcoro/qcorotask.h>

// An answer whose body is read piece by piece as it arrives (downloads). Dropping it aborts the transfer.
class HttpStream {
public:
    virtual ~HttpStream() = default;

    int status() const { return m_status; }
    const HttpHeaders &headers() const { return m_headers; }
    const QUrl &url() const { return m_url; }
    bool isSuccess() const { return m_status >= 200 && m_status < 300; }

    // The next piece of the body; an empty piece once the body is complete. Throws HttpError when the
    // transfer fails, times out or is cancelled, so a cut body is never taken for a complete one.
    virtual QCoro::Task<QByteArray> read() = 0;
    // The rest of the body.
    QCoro::Task<QByteArray> readAll();

protected:
    HttpStream(int status, HttpHeaders headers, QUrl url)
        : m_status(status)
        , m_headers(std::move(headers))
        , m_url(std::move(url))
    {
    }

private:
    int m_status;
    HttpHeaders m_headers;
    QUrl m_url;
};
