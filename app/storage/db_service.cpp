/*
 * Finds and creates the databases folder, then publishes its path in a static string guarded by a
 * mutex, which databasesFolder reads. An early return or an exception in init leaves the string as
 * it was.
 */
#include "app/storage/db_service.h"

#include "app/storage/storage_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>

namespace {

// Read by database workers while the UI thread may set it.
QMutex &folderLock()
{
    static QMutex lock;
    return lock;
}

QString &chosenFolder()
{
    static QString folder;
    return folder;
}

} // namespace

DbService::DbService(SupportPath supportPath)
    : m_supportPath(supportPath ? std::move(supportPath) : SupportPath(getSupportPathOrNull))
{
}

QCoro::Task<> DbService::init()
{
    try {
        QCoro::Task<std::optional<QString>> finding = m_supportPath();
        const std::optional<QString> support = co_await finding;
        if (!support || support->isEmpty())
            co_return;
        const QString folder = QDir(*support).filePath(QStringLiteral("databases"));
        if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
            co_return;
        // Locked after the last co_await, so the mutex is not held across a suspension and a
        // database worker waits only for one assignment.
        const QMutexLocker guard(&folderLock());
        chosenFolder() = folder;
    } catch (...) {
        // Start-up goes on; databases open in the default folder.
    }
}

QString DbService::databasesFolder()
{
    {
        // The returned string is copied while the guard is still held, so a simultaneous init
        // cannot change it midway.
        const QMutexLocker guard(&folderLock());
        if (!chosenFolder().isEmpty())
            return chosenFolder();
    }
    return QDir::currentPath();
}

void DbService::resetDatabasesFolder()
{
    const QMutexLocker guard(&folderLock());
    chosenFolder().clear();
}
