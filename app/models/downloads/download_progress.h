#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

// The progress of one file download as its producer reports it: the fraction done, whether the file is in place,
// and a failure with its text. Byte counts are set only where a producer promises them (the book content).
struct DownloadProgress {
    // Normally 0.0 to 1.0.
    double progress = 0.0;
    bool isComplete = false;
    bool hasError = false;
    std::optional<QString> errorMessage {};
    std::optional<qint64> bytesDownloaded {};
    std::optional<qint64> totalBytes {};

    // DownloadProgress{progress: 0.5, isComplete: false, hasError: false, errorMessage: null, ...}
    QString toString() const;

    bool operator==(const DownloadProgress &) const = default;
};

size_t qHash(const DownloadProgress &value, size_t seed = 0);

using DownloadProgressCallback = std::function<void(const DownloadProgress &)>;
