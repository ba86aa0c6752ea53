#include "app/utils/files/atomic_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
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
        return fail(
            error, file.error() != QFileDevice::NoError ? file.errorString() : QStringLiteral("write abandoned"));
    }
    if (!file.commit())
        return fail(error, file.errorString());
    syncFolder(folder);
    return true;
}
