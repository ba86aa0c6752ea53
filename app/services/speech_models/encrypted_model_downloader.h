#pragma once

#include "app/utils/network/http_headers.h"
#include "engine/binary_messenger.h"

#include <QString>
#include <QUrl>
#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class Clock;
class HttpClient;

// Downloads one model archive of known size and SHA-256 from the primary server to its destination: in one
// request below 32 MiB, else in three (four from 128 MiB) parallel byte ranges that each resume after an
// interruption. The ranges are joined, the result checked (magic, size, digest) and only then renamed to the
// destination, so a file under that name is always a whole, verified archive. The working files live in a parts
// folder beside the destination and outlive a failed attempt, so that the next download of the same archive
// resumes; a digest or size mismatch discards them.
class EncryptedModelDownloader {
public:
    static constexpr qint64 kRangedThreshold = 33554432; // 32 MiB
    static constexpr qint64 kFourRangeThreshold = 134217728; // 128 MiB

    struct Request {
        QString destination;
        QString sha256; // lower-case hexadecimal
        // Archive bytes received so far, summed over the ranges.
        std::function<void(qint64)> onProgress;
        QString downloadPath; // a server path, fetched from the primary server
        qint64 sizeBytes = 0;
        QString taskId;
        QString statusLabel;
        // The calling service's "Authorization" and identity headers; they go to the primary server alone, with
        // redirects returned rather than followed.
        HttpHeaders headers;
    };

    // The client is the calling service's; the host checks digests of large files (none: checked here).
    // Throws FormatError when the primary server is not https.
    EncryptedModelDownloader(HttpClient &client, Clock &clock, std::optional<BinaryMessenger> host, Request request);

    // Completes when the destination holds the verified archive. Throws ModelBackgroundDownloadException,
    // HttpError (network failures and time-outs), ModelFileError, or PlatformException from the host's check.
    QCoro::Task<> download();

    // The parts folder of a download in `ranges` ranges (3 or 4).
    static QString partsFolder(const QString &destination, const QString &sha256, int ranges);

private:
    QCoro::Task<> downloadRanges();
    QCoro::Task<> downloadRange(int index);
    QCoro::Task<> downloadWhole();
    // Renames a joined or whole file that passes the check to the destination; deletes it otherwise.
    QCoro::Task<> verifyAndPlace(QString file);
    qint64 rangeStart(int index) const;
    void setRangeReceived(int index, qint64 received);
    void report(qint64 bytes) const;

    HttpClient &m_client;
    Clock &m_clock;
    std::optional<BinaryMessenger> m_host;
    Request m_request;
    QUrl m_url;
    QString m_partsFolder;
    int m_rangeCount = 3;
    std::vector<qint64> m_rangeReceived;
    std::exception_ptr m_firstRangeFailure;
};
