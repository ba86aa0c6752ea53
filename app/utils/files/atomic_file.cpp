/*
 * Puts content on disk through a temporary file in the target's folder and a final rename. The
 * view overload hands its bytes to the writer overload, which leaves the temporary file to
 * QSaveFile; the variant that must not replace does the steps itself, because QSaveFile's commit
 * overwrites. Both paths make the folder first and sync it last, after the name is in place.
 */
#include "app/utils/files/atomic_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// Makes the rename itself durable: without it a crash can bring back the old name's content.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

bool writeFileAtomically(const QString &path, QByteArrayView bytes, QString *error)
{
    // A short write counts as failure, so a full disk cannot lead to a commit of truncated
    // content.
    return writeFileAtomically(
        path, [bytes](QIODevice &file) { return file.write(bytes.data(), bytes.size()) == bytes.size(); }, error);
}

bool writeFileAtomically(const QString &path, const std::function<bool(QIODevice &)> &writer, QString *error)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(error, QStringLiteral("cannot make folder %1").arg(folder));
    // QSaveFile writes a temporary file beside the target, and on commit flushes, syncs and renames it.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, file.errorString());
    if (!writer(file)) {
        file.cancelWriting();
        // A writer may give up without a device error, and errorString() would then give no
        // reason.
        return fail(
            error, file.error() != QFileDevice::NoError ? file.errorString() : QStringLiteral("write abandoned"));
    }
    if (!file.commit())
        return fail(error, file.errorString());
    syncFolder(folder);
    return true;
}

NewFileResult writeNewFileAtomically(const QString &path, QByteArrayView bytes, QString *error)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        fail(error, QStringLiteral("cannot make folder %1").arg(folder));
        return NewFileResult::Failed;
    }
    // exists() follows links and is false for a dangling one, which still takes the name, hence
    // the second test. A name taken after this point is caught by the rename.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return NewFileResult::Exists;
    QTemporaryFile temporary(folder + QStringLiteral("/.new-XXXXXX"));
    // flush() must come before fsync(), which cannot see bytes still in Qt's own buffer.
    if (!temporary.open() || temporary.write(bytes.data(), bytes.size()) != bytes.size() || !temporary.flush()
        || ::fsync(temporary.handle()) != 0) {
        fail(error, temporary.errorString());
        return NewFileResult::Failed;
    }
    temporary.close();
    const QByteArray source = QFile::encodeName(temporary.fileName());
    const QByteArray target = QFile::encodeName(path);
    int result = ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    // After link() the data has two names; the destructor of `temporary` removes the extra one.
    if (result != 0 && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
        // File systems without the no-replace rename still refuse a hard link over an existing name.
        result = ::link(source.constData(), target.constData());
    }
    if (result != 0) {
        // Saved at once, since later calls may change errno.
        const int reason = errno;
        if (reason == EEXIST)
            return NewFileResult::Exists;
        fail(error, QString::fromLocal8Bit(std::strerror(reason)));
        return NewFileResult::Failed;
    }
    syncFolder(folder);
    return NewFileResult::Written;
}
