/*
 * Carries a download or similar output from a temporary name to its final one. The usual order is
 * pathBeside(), open(), write() as often as needed, close(), commit(). An object owns its file
 * from construction until release() or discard(), and its destructor deletes what it still owns.
 * commit() is static and knows names only, so it can run on another thread but does not clear that
 * ownership.
 */
#include "app/utils/files/partial_file.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool failWith(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

bool syncPath(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

PartialFile::PartialFile(QString path)
    : m_path(std::move(path))
    , m_file(m_path)
{
}

PartialFile::~PartialFile()
{
    if (m_owned)
        discard();
}

QString PartialFile::pathBeside(const QString &targetPath)
{
    const QFileInfo target(targetPath);
    // The mask keeps 48 bits, which is 12 hexadecimal digits; smaller values are padded, so 0xab
    // becomes "0000000000ab".
    const quint64 random = QRandomGenerator::system()->generate64() & 0xffffffffffffull;
    return target.absolutePath() + QLatin1String("/.") + target.fileName() + QLatin1Char('.')
        + QStringLiteral("%1").arg(random, 12, 16, QLatin1Char('0')) + QLatin1String(".part");
}

bool PartialFile::open()
{
    m_size = 0;
    return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

bool PartialFile::write(QByteArrayView bytes)
{
    if (m_file.write(bytes.data(), bytes.size()) != bytes.size())
        return false;
    m_size += bytes.size();
    return true;
}

bool PartialFile::close()
{
    if (!m_file.isOpen())
        return true;
    // Buffered bytes may reach the system only here, so a full disk can first show in this result.
    const bool flushed = m_file.flush();
    m_file.close();
    return flushed && m_file.error() == QFileDevice::NoError;
}

void PartialFile::discard()
{
    m_file.close();
    QFile::remove(m_path);
    m_owned = false;
}

bool PartialFile::commit(const QString &from, const QString &to, QString *error)
{
    // The data must be on disk before the rename, or a crash could leave the new name on
    // incomplete content. On failure `from` stays where it is.
    if (!syncPath(from, O_RDONLY))
        return failWith(error, QStringLiteral("cannot sync %1").arg(QFileInfo(from).fileName()));
    // rename(2), not QFile::rename: it replaces the target in one step instead of refusing an existing one.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return failWith(error, QString::fromLocal8Bit(std::strerror(errno)));
    // The result is ignored because the rename has already happened.
    syncPath(QFileInfo(to).absolutePath(), O_RDONLY | O_DIRECTORY);
    return true;
}
