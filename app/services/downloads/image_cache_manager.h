#pragma once

#include <QString>
#include <QtGlobal>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;

// The image cache's figures for the bookshelf's cache dialog.
struct ImageCacheStats {
    qint64 totalSize = 0;
    // Megabytes with two decimals ("100.00").
    QString totalSizeMB;
    int fileCount = 0;
    QString maxSizeMB;
    // Percent of the cap with one decimal ("50.0").
    QString usagePercentage;
    // The folder, or "N/A".
    QString cacheDirectory;
    int expirationDays = 0;
};

// Keeps the application's image cache folder, <support>/image_cache, under its cap: expired files go first, then
// the oldest until the folder holds at most 80 % of the cap. It measures and clears whatever the folder holds, but
// only regular files directly inside it: subfolders and links are never counted or deleted. Folder work runs on a
// worker; "now" comes from the clock.
class ImageCacheManager {
public:
    static constexpr qint64 kMaxCacheBytes = 209'715'200;
    static constexpr qint64 kCleanTargetBytes = 167'772'160;
    static constexpr int kExpirationDays = 7;
    static constexpr std::chrono::seconds kExpiry {7 * 24 * 3600};

    struct Dependencies {
        Clock &clock;
        // The application-support directory, or none.
        std::function<QCoro::Task<std::optional<QString>>()> supportPath;
    };

    explicit ImageCacheManager(Dependencies dependencies);

    // Makes the folder once; without an application-support directory it does nothing and the next use tries
    // again. A failure reaches the caller.
    QCoro::Task<> initialize();
    // Initialises first when needed; throws when there is no folder.
    QCoro::Task<QString> getCacheDirectory();
    // 0 without a folder or on failure.
    QCoro::Task<qint64> getCacheSize();
    QCoro::Task<int> getCacheFileCount();
    // Above the cap: expired files, then the oldest ones. Never fails.
    QCoro::Task<> checkAndCleanCache();
    // Deletes files last changed more than 7 days ago. Never fails.
    QCoro::Task<> cleanExpiredCache();
    // Deletes every cache file. Never fails.
    QCoro::Task<> clearAllCache();
    // None without a folder or on failure.
    QCoro::Task<std::optional<ImageCacheStats>> getCacheStats();

private:
    // The folder once initialised, else none (failures included).
    QCoro::Task<std::optional<QString>> folderOrNone();
    QCoro::Task<> cleanOldestFiles(QString folder);

    Dependencies m_deps;
    std::optional<QString> m_directory;
};
