#pragma once

#include "app/utils/network/http_headers.h"

#include <QString>
#include <QUrl>

// A complete answer with its whole body in memory.
struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    QByteArray body;
    // Where the answer came from, after redirects.
    QUrl url;

    bool isSuccess() const { return status >= 200 && status < 300; }
    QString text() const { return QString::fromUtf8(body); }
};
