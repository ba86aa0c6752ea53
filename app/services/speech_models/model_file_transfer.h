#pragma once

#include "app/utils/network/http_headers.h"

#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;
class HttpClient;

// Fetches one working file of a model download (a byte range of the archive, or the whole archive) into
// target + ".partial" and renames it to target once it holds exactly its length. A range resumes from the bytes
// its partial file already holds; a failure leaves the partial file as it is, for the next attempt.
class ModelFileTransfer {
public:
    static constexpr std::chrono::seconds kFirstByteLimit {30};
    static constexpr std::chrono::seconds kChunkLimit {60};

    struct Target {
        QString path;
        qint64 length = 0;
        // Where the range starts in the archive; none fetches the whole archive, always from its first byte.
        std::optional<qint64> rangeStart;
    };

    // archiveSize: the whole archive's size, which a range answer's "content-range" must name. onHeld receives
    // the bytes the partial file holds, first what it held before the request.
    ModelFileTransfer(HttpClient &client, Clock &clock, QUrl url, HttpHeaders headers, Target target,
        qint64 archiveSize, std::function<void(qint64)> onHeld);

    // Throws ModelBackgroundDownloadException for a refused or wrong answer, HttpError for a network failure or a
    // time-out (kFirstByteLimit for the answer, kChunkLimit for each piece of the body), ModelFileError for a file
    // that cannot be written.
    QCoro::Task<> run();

private:
    qint64 heldBefore() const;
    void checkAnswer(int status, const HttpHeaders &headers, qint64 held) const;

    HttpClient &m_client;
    Clock &m_clock;
    QUrl m_url;
    HttpHeaders m_headers;
    Target m_target;
    qint64 m_archiveSize;
    std::function<void(qint64)> m_onHeld;
};
