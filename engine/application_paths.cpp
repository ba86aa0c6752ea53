/*
 * Works out the folders shared by App and the host and turns asset keys into files below one of
 * them. The documents folder is built on the support folder, and key lookups on the asset root.
 * The override of that root is the only shared state and is read and written under one mutex; the
 * paths themselves are worked out afresh on each call.
 */
#include "engine/application_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

namespace ApplicationPaths {

namespace {
QMutex &rootLock()
{
    static QMutex lock;
    return lock;
}

QString &assetRootOverride()
{
    static QString folder;
    return folder;
}
} // namespace

QString supportDirectory()
{
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (support.isEmpty() || !QDir().mkpath(support))
        return {};
    // The canonical path is empty when it cannot be resolved; the unresolved one then serves.
    const QString canonical = QFileInfo(support).canonicalFilePath();
    return canonical.isEmpty() ? support : canonical;
}

QString documentsDirectory()
{
    const QString support = supportDirectory();
    if (support.isEmpty())
        return {};
    const QString documents = support + QStringLiteral("/documents");
    return QDir().mkpath(documents) ? documents : QString();
}

QString assetRoot()
{
    {
        const QMutexLocker guard(&rootLock());
        if (!assetRootOverride().isEmpty())
            return assetRootOverride();
    }
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources"));
}

void setAssetRoot(const QString &folder)
{
    const QMutexLocker guard(&rootLock());
    assetRootOverride() = folder;
}

QString assetFile(const QString &key)
{
    // Keys are relative paths inside the bundle; one that climbs out of it names no asset.
    const QString relative = QDir::cleanPath(key);
    // cleanPath has already folded inner steps, so "a/../b" arrives as "b" and passes, while
    // "a/../../b" arrives as "../b" and is refused.
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative == u".." || relative.startsWith(u"../"))
        return {};
    const QFileInfo file(assetRoot() + u'/' + relative);
    return file.isFile() ? file.absoluteFilePath() : QString();
}

} // namespace ApplicationPaths
