#pragma once

#include <QString>
#include <nlohmann/json_fwd.hpp>

// A dubbing job's state, as the status, pause and resume endpoints answer it.
struct VideoDubJobStatus {
    QString jobId;
    QString status;
    // Percent, 0..100 by convention.
    qint64 progress = 0;
    QString stage;
    bool dubbingAvailable = false;
    bool hasAudio = false;
    QString errorMessage;

    static VideoDubJobStatus fromJson(const nlohmann::ordered_json &json);

    bool isCompleted() const { return status == QStringLiteral("Completed"); }
    bool isFailed() const { return status == QStringLiteral("Failed"); }
    bool isPaused() const { return status == QStringLiteral("Paused") || status == QStringLiteral("Pausing"); }
    bool isCancelled() const { return status == QStringLiteral("Cancelled") || status == QStringLiteral("Cancelling"); }
};
