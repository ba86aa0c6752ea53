#pragma once

#include <QString>
#include <QStringList>

// Where to fetch a large file from: the URLs in the order their sample downloads ranked them.
struct DownloadServerChoice {
    QString primaryUrl;
    // Empty when there is none.
    QString secondaryUrl;
    // Every probed URL, fastest first; empty when nothing was probed.
    QStringList rankedUrls;

    // The ranked URLs, or else the primary followed by a different secondary.
    QStringList orderedUrls() const
    {
        if (!rankedUrls.isEmpty())
            return rankedUrls;
        QStringList urls {primaryUrl};
        if (!secondaryUrl.isEmpty() && secondaryUrl != primaryUrl)
            urls.append(secondaryUrl);
        return urls;
    }
};
