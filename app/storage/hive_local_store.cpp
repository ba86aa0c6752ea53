/*
 * Opens the box file and keeps it open under an exclusive lock for the life of the object.
 * create() calls open(), which takes the lock before it touches the box and hands both descriptors
 * to the constructor; the destructor closes them. File-system failures in open() come out as
 * FileSystemError, and create() has isLockError() read the message to decide on a second attempt,
 * so the wording steers the flow.
 */
#include "app/storage/hive_local_store.h"

#include "engine/application_paths.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

[[noreturn]] void throwFileSystemError(const char *what, const QString &path, int error)
{
    throw HiveLocalStore::FileSystemError(std::string(what) + " " + path.toStdString() + ": " + std::strerror(error)
        + " (errno=" + std::to_string(error) + ")");
}

} // namespace

HiveLocalStore::HiveLocalStore(QString boxPath, int lockFd, int boxFd)
    : m_boxPath(std::move(boxPath))
    , m_lockFd(lockFd)
    , m_boxFd(boxFd)
{
}

HiveLocalStore::~HiveLocalStore()
{
    ::close(m_boxFd);
    // Closing the descriptor releases the lock.
    ::close(m_lockFd);
}

QString HiveLocalStore::documentsFolder()
{
    return ApplicationPaths::documentsDirectory();
}

bool HiveLocalStore::isLockError(const std::exception &error)
{
    if (!dynamic_cast<const FileSystemError *>(&error))
        return false;
    // The first phrase must stay in step with the throw in open(). "cannot open ...: Permission
    // denied" holds neither phrase, so create() passes it on.
    const QString message = QString::fromUtf8(error.what()).toLower();
    return message.contains(QStringLiteral("lock failed"))
        || message.contains(QStringLiteral("resource temporarily unavailable"));
}

std::shared_ptr<HiveLocalStore> HiveLocalStore::open(const QString &folder)
{
    // mkpath() answers only true or false; EACCES stands in when errno is zero.
    if (!QDir().mkpath(folder))
        throwFileSystemError("cannot create the folder", folder, errno ? errno : EACCES);
    const QString lockPath = folder + QLatin1Char('/') + kBoxName + QStringLiteral(".lock");
    const int lockFd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0)
        throwFileSystemError("cannot open", lockPath, errno);
    // LOCK_NB makes a lock held elsewhere fail at once instead of blocking start-up.
    if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close() may overwrite errno.
        const int error = errno;
        ::close(lockFd);
        throwFileSystemError("lock failed on", lockPath, error);
    }
    const QString boxPath = folder + QLatin1Char('/') + kBoxName + QStringLiteral(".box");
    const int boxFd = ::open(QFile::encodeName(boxPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (boxFd < 0) {
        // Closing the lock descriptor also frees the lock, so a failed open does not shut out the
        // next one.
        const int error = errno;
        ::close(lockFd);
        throwFileSystemError("cannot open", boxPath, error);
    }
    return std::shared_ptr<HiveLocalStore>(new HiveLocalStore(boxPath, lockFd, boxFd));
}

QCoro::Task<std::shared_ptr<HiveLocalStore>> HiveLocalStore::create()
{
    return create(documentsFolder());
}

QCoro::Task<std::shared_ptr<HiveLocalStore>> HiveLocalStore::create(QString folder)
{
    try {
        co_return open(folder);
    } catch (const FileSystemError &error) {
        if (!isLockError(error))
            throw;
    }
    // The lock file belongs to a run that is gone or hung: a fresh file is a fresh lock.
    QFile::remove(folder + QLatin1Char('/') + kBoxName + QStringLiteral(".lock"));
    // Outside the try block: a second failure goes to the caller.
    co_return open(folder);
}
