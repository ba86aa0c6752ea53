#pragma once

#include "app/utils/network/http_headers.h"

#include <QString>
#include <QUrl>

// The hook through which a platform's background-transfer service could take over a model transfer that goes on
// while the program is away. Linux has no such service, so the downloader always does the work itself.
class ModelBackgroundDownloader {
public:
    // Whether the service took the transfer of url into destination; always false here.
    static bool downloadToFile(const QUrl &url, const QString &destination, const HttpHeaders &headers,
        const QString &taskId, const QString &statusLabel, qint64 expectedBytes);
};
