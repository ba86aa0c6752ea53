#pragma once

#include <QObject>
#include <QString>
#include <algorithm>
#include <cmath>
#include <functional>

// Passes a speech model owner's download progress to the caller of its installation while it lives: at each change
// during a download, a status line (the prefix and the percentage) and the fraction.
class ModelInstallProgress {
public:
    template<typename Owner>
    ModelInstallProgress(Owner &owner, QString statusPrefix, std::function<void(const QString &)> onStatus,
        std::function<void(double)> onProgress)
        : m_connection(QObject::connect(&owner, &Owner::changed, &owner,
            [&owner, statusPrefix = std::move(statusPrefix), onStatus = std::move(onStatus),
                onProgress = std::move(onProgress)] {
                if (!owner.downloading())
                    return;
                const double progress = owner.downloadProgress();
                const int percent = std::clamp(int(std::lround(progress * 100)), 0, 100);
                if (onStatus)
                    onStatus(statusPrefix + QString::number(percent) + QStringLiteral("%"));
                if (onProgress)
                    onProgress(progress);
            }))
    {
    }
    ~ModelInstallProgress() { QObject::disconnect(m_connection); }
    ModelInstallProgress(const ModelInstallProgress &) = delete;
    ModelInstallProgress &operator=(const ModelInstallProgress &) = delete;

private:
    QMetaObject::Connection m_connection;
};
