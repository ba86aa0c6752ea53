/*
 * Keeps one folder of cached pictures under a size cap, working from what is on disk: each
 * measurement and each deletion lists the folder again, and no index is held. The cache operations
 * first ask folderOrNone() for the path, which creates the folder on first use, and then hand a
 * plain function to a worker with its own copy of the path. The path in m_directory is the only
 * state that changes after construction. Trimming goes from expiry to age order and measures again
 * between the two.
 */
#include "app/services/downloads/image_cache_manager.h"

#include "app/platform/system/system_clock.h"
#include "app/utils/async/clock.h"
#include "engine/thread_hand_off.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The cache's files: regular files directly in the folder, hidden ones included, never links or subfolders.
QFileInfoList cacheFiles(const QString &folder)
{
    QFileInfoList files;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        // isFile() follows links and is true for a link to a file, so isSymLink() has to be asked
        // as well.
        if (entry.isFile() && !entry.isSymLink())
            files.append(entry);
    }
    return files;
}

qint64 totalSizeOf(const QFileInfoList &files)
{
    qint64 total = 0;
    for (const QFileInfo &file : files)
        total += file.size();
    return total;
}

// The tally of one deletion pass. Files that could not be removed are left out of both numbers.
struct Freed {
    int files = 0;
    qint64 bytes = 0;
};

// Goes by the time of last change, not of last use. A file that cannot be removed is logged and
// skipped, and the pass goes on with the rest.
Freed deleteExpired(const QString &folder, qint64 nowMs)
{
    constexpr qint64 expiryMs = std::chrono::milliseconds(ImageCacheManager::kExpiry).count();
    Freed freed;
    for (const QFileInfo &file : cacheFiles(folder)) {
        const qint64 changedMs = file.lastModified().toMSecsSinceEpoch();
        // A file aged exactly 7 days (604,800,000 ms) stays, and so does one dated in the future,
        // whose age is negative.
        if (nowMs - changedMs <= expiryMs)
            continue;
        if (QFile::remove(file.absoluteFilePath())) {
            ++freed.files;
            freed.bytes += file.size();
        } else {
            qDebug().noquote() << "Cannot delete expired cache file" << file.fileName();
        }
    }
    return freed;
}

// Returns the size left after deleting. With files of 30, 90 and 90 MiB from oldest to newest and
// a target of 160 MiB, the size falls from 210 to 180 and then to 90, where the loop stops and the
// newest file survives.
qint64 deleteOldestDownTo(const QString &folder, qint64 target)
{
    QFileInfoList files = cacheFiles(folder);
    std::sort(files.begin(), files.end(),
        [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() < b.lastModified(); });
    qint64 size = totalSizeOf(files);
    for (const QFileInfo &file : files) {
        if (size <= target)
            break;
        // Only a successful removal lowers the size, so a file that cannot be deleted makes the
        // loop go on to newer ones.
        if (QFile::remove(file.absoluteFilePath()))
            size -= file.size();
        else
            qDebug().noquote() << "Cannot delete cache file" << file.fileName();
    }
    return size;
}

Freed deleteAll(const QString &folder)
{
    Freed freed;
    for (const QFileInfo &file : cacheFiles(folder)) {
        if (QFile::remove(file.absoluteFilePath())) {
            ++freed.files;
            freed.bytes += file.size();
        } else {
            qDebug().noquote() << "Cannot delete cache file" << file.fileName();
        }
    }
    return freed;
}

// One megabyte is 1,048,576 bytes here, so 104,857,600 bytes give "100.00".
QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / 1048576.0, 'f', 2);
}

} // namespace

ImageCacheManager::ImageCacheManager(Dependencies dependencies)
    : m_deps(std::move(dependencies))
{
}

QCoro::Task<> ImageCacheManager::initialize()
{
    if (m_directory)
        co_return;
    QCoro::Task<std::optional<QString>> locating = m_deps.supportPath();
    const std::optional<QString> support = co_await std::move(locating);
    if (!support)
        co_return;
    const QString folder = *support + u"/image_cache"_s;
    // mkpath also succeeds when the folder already exists, as it does on later runs of the
    // application.
    if (!QDir().mkpath(folder)) {
        qDebug().noquote() << "Cannot make the image cache folder";
        throw std::runtime_error("cannot make the image cache folder");
    }
    // Set only once the folder is there, so after a failure the next call starts again from the
    // support directory.
    m_directory = folder;
}

// Turns the silent outcome of initialize(), no support directory, into an exception, so a caller
// that gets a value has a real path.
QCoro::Task<QString> ImageCacheManager::getCacheDirectory()
{
    QCoro::Task<> initializing = initialize();
    co_await std::move(initializing);
    if (!m_directory)
        throw std::runtime_error("no image cache folder");
    co_return QString(*m_directory); // a copy: QCoro moves from a name it is given
}

QCoro::Task<std::optional<QString>> ImageCacheManager::folderOrNone()
{
    try {
        QCoro::Task<QString> locating = getCacheDirectory();
        QString folder = co_await std::move(locating);
        co_return folder;
    } catch (const std::exception &error) {
        qDebug().noquote() << "Image cache unavailable:" << error.what();
    }
    co_return std::nullopt;
}

QCoro::Task<qint64> ImageCacheManager::getCacheSize()
{
    const std::optional<QString> folder = co_await folderOrNone();
    if (!folder)
        co_return 0;
    // The path is captured by value because the lambda runs on a worker, apart from this
    // coroutine's own variables.
    QCoro::Task<qint64> measuring = threadHandOff::run([folder = *folder] { return totalSizeOf(cacheFiles(folder)); });
    co_return co_await measuring;
}

QCoro::Task<int> ImageCacheManager::getCacheFileCount()
{
    const std::optional<QString> folder = co_await folderOrNone();
    if (!folder)
        co_return 0;
    QCoro::Task<int> counting = threadHandOff::run([folder = *folder] { return int(cacheFiles(folder).size()); });
    co_return co_await counting;
}

// Nothing happens between the 160 MiB target and the 200 MiB cap, so a nearly full cache is not
// trimmed on each check. If expiry brings 210 MiB down to 195, the oldest files stay, although 195
// is above the target.
QCoro::Task<> ImageCacheManager::checkAndCleanCache()
{
    const std::optional<QString> folder = co_await folderOrNone();
    if (!folder)
        co_return;
    QCoro::Task<qint64> measuring = getCacheSize();
    if (co_await std::move(measuring) <= kMaxCacheBytes)
        co_return;
    QCoro::Task<> expiring = cleanExpiredCache();
    co_await std::move(expiring);
    QCoro::Task<qint64> remeasuring = getCacheSize();
    if (co_await std::move(remeasuring) > kMaxCacheBytes) {
        QCoro::Task<> cleaning = cleanOldestFiles(*folder);
        co_await std::move(cleaning);
    }
    // Measured afresh, since files that could not be deleted may have kept the size up.
    QCoro::Task<qint64> reached = getCacheSize();
    const qint64 size = co_await std::move(reached);
    qDebug().noquote() << "Image cache holds" << megabytes(size) << "MB";
}

QCoro::Task<> ImageCacheManager::cleanExpiredCache()
{
    const std::optional<QString> folder = co_await folderOrNone();
    if (!folder)
        co_return;
    // Read once before the hand-off, so one moment decides for the whole pass.
    const qint64 nowMs = m_deps.clock.nowUtcMs();
    QCoro::Task<Freed> cleaning
        = threadHandOff::run([folder = *folder, nowMs] { return deleteExpired(folder, nowMs); });
    const Freed freed = co_await cleaning;
    qDebug().noquote() << "Expired image cache files deleted:" << freed.files << "," << megabytes(freed.bytes) << "MB";
}

QCoro::Task<> ImageCacheManager::cleanOldestFiles(QString folder)
{
    QCoro::Task<qint64> cleaning
        = threadHandOff::run([folder] { return deleteOldestDownTo(folder, kCleanTargetBytes); });
    const qint64 size = co_await cleaning;
    qDebug().noquote() << "Image cache cleaned down to" << megabytes(size) << "MB";
}

// Empties the folder but leaves it in place, so m_directory stays valid for later calls.
QCoro::Task<> ImageCacheManager::clearAllCache()
{
    const std::optional<QString> folder = co_await folderOrNone();
    if (!folder)
        co_return;
    QCoro::Task<Freed> clearing = threadHandOff::run([folder = *folder] { return deleteAll(folder); });
    const Freed freed = co_await clearing;
    qDebug().noquote() << "Image cache cleared:" << freed.files << "files," << megabytes(freed.bytes) << "MB";
}

QCoro::Task<std::optional<ImageCacheStats>> ImageCacheManager::getCacheStats()
{
    const std::optional<QString> folder = co_await folderOrNone();
    if (!folder)
        co_return std::nullopt;
    // Size and count come from two separate listings, so a file added between them can appear in
    // one and not in the other.
    QCoro::Task<qint64> measuring = getCacheSize();
    const qint64 size = co_await std::move(measuring);
    QCoro::Task<int> counting = getCacheFileCount();
    const int count = co_await std::move(counting);
    // 104,857,600 bytes are "50.0" percent of the cap. The figure passes 100 while the cache is
    // over the cap.
    co_return ImageCacheStats {.totalSize = size,
        .totalSizeMB = megabytes(size),
        .fileCount = count,
        .maxSizeMB = megabytes(kMaxCacheBytes),
        .usagePercentage = QString::number(double(size) / double(kMaxCacheBytes) * 100.0, 'f', 1),
        .cacheDirectory = *folder,
        .expirationDays = kExpirationDays};
}
