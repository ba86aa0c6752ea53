#pragma once

#include <QString>

// A download node the server announced: its HTTPS origin and its plain-HTTP twin on the same host (or empty),
// both legacy-migrated and without a trailing "/".
struct DownloadNode {
    QString httpsBaseUrl;
    QString httpFallbackBaseUrl;

    friend bool operator==(const DownloadNode &, const DownloadNode &) = default;
};
