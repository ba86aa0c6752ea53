/*
 * Prepares a private folder in the user's cache and builds random file paths inside it. The folder
 * is checked again for each path, and any failure comes back as an empty string, which callers
 * must test for. The path is only built; no file is created.
 */
#include "engine/private_temp_dir.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

QString privateTempDir()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty() || !QDir().mkpath(cache))
        return {};
    const QString folder = cache + QStringLiteral("/tmp");
    const QByteArray native = QFile::encodeName(folder);
    // A folder left by an earlier call is fine; the checks below decide whether it can be used.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat info { };
    // lstat, not stat: a symbolic link planted in its place must not redirect our files.
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return {};
    // Covers an existing folder with another mode, and a umask that took bits from the new one.
    if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return {};
    return folder;
}

QString privateTempFilePath(QStringView prefix, QStringView suffix)
{
    const QString folder = privateTempDir();
    if (folder.isEmpty())
        return {};
    const quint64 random = QRandomGenerator::system()->generate64();
    // Zero padding keeps the length fixed: 255 becomes 00000000000000ff.
    return folder + QLatin1Char('/') + prefix.toString() + QStringLiteral("%1").arg(random, 16, 16, QLatin1Char('0'))
        + suffix.toString();
}
