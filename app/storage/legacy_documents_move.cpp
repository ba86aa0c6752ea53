#include "app/storage/legacy_documents_move.h"

#include "engine/application_paths.h"
#include "engine/thread_hand_off.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QString kOldLock = QStringLiteral("local_store_v1.lock");

// Copies a file whole under a temporary name beside the target and renames it over the target: the target is
// either as it was or the whole copy.
bool copyWhole(const QString &source, const QString &target)
{
    QFile in(source);
    QSaveFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 read = in.read(buffer.data(), buffer.size());
        if (read < 0) {
            out.cancelWriting();
            return false;
        }
        if (read == 0)
            break;
        if (out.write(buffer.constData(), read) != read) {
            out.cancelWriting();
            return false;
        }
    }
    if (!out.commit())
        return false;
    QFile::setPermissions(target, in.permissions());
    return true;
}

void moveFile(const QString &source, const QString &target, LegacyDocumentsMove::Outcome &outcome)
{
    const QFileInfo old(source);
    const QFileInfo now(target);
    if (now.exists() && now.lastModified() >= old.lastModified()) {
        ++outcome.kept; // the new place holds data as new or newer
        return;
    }
    if (QDir().mkpath(now.absolutePath())
        && std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0) {
        ++outcome.moved;
        return;
    }
    // Across file systems: the original goes only once its copy is whole.
    if (errno == EXDEV && old.isFile() && !old.isSymLink() && copyWhole(source, target)) {
        QFile::remove(source);
        ++outcome.moved;
        return;
    }
    ++outcome.kept;
}

void moveEntry(const QString &source, const QString &target, LegacyDocumentsMove::Outcome &outcome)
{
    const QFileInfo old(source);
    if (!old.exists() && !old.isSymLink())
        return;
    if (!old.isDir() || old.isSymLink()) {
        moveFile(source, target, outcome);
        return;
    }
    if (!QFileInfo(target).exists() && QDir().mkpath(QFileInfo(target).absolutePath())
        && std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0) {
        ++outcome.moved;
        return;
    }
    // The folder is there already, or on another file system: its files one by one.
    const QFileInfoList children
        = QDir(source).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &child : children)
        moveEntry(child.filePath(), target + u'/' + child.fileName(), outcome);
    QDir().rmdir(source); // only when nothing was left behind
}

} // namespace

const QStringList &LegacyDocumentsMove::entries()
{
    static const QStringList names {QStringLiteral("local_store_v1.box"), QStringLiteral("app_cache.box.json"),
        QStringLiteral("app_cache.box.json.bad"), QStringLiteral("VideoDub/tasks")};
    return names;
}

LegacyDocumentsMove::Outcome LegacyDocumentsMove::run(const QString &from, const QString &to)
{
    Outcome outcome;
    const QString source = QFileInfo(from).canonicalFilePath();
    if (source.isEmpty() || to.isEmpty() || !QDir().mkpath(to) || source == QFileInfo(to).canonicalFilePath())
        return outcome;
    // An earlier version that still runs holds its lock: its files stay until it has gone.
    const QByteArray lockPath = QFile::encodeName(source + u'/' + kOldLock);
    const int lock = ::open(lockPath.constData(), O_RDWR | O_CLOEXEC);
    if (lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock);
        outcome.busy = true;
        return outcome;
    }
    for (const QString &entry : entries())
        moveEntry(source + u'/' + entry, to + u'/' + entry, outcome);
    QDir().rmdir(source + QStringLiteral("/VideoDub")); // when the dubbed videos are not there
    if (lock >= 0) {
        ::unlink(lockPath.constData());
        ::close(lock);
    }
    if (outcome.moved > 0 || outcome.kept > 0)
        qInfo("Documents: %d moved to the program's own folder, %d left in %s", outcome.moved, outcome.kept,
            qPrintable(source));
    return outcome;
}

QCoro::Task<LegacyDocumentsMove::Outcome> LegacyDocumentsMove::fromPersonsDocuments()
{
    const QString from = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString to = ApplicationPaths::documentsDirectory();
    QCoro::Task<Outcome> moving = threadHandOff::run([from, to] { return run(from, to); });
    const Outcome outcome = co_await std::move(moving);
    co_return outcome;
}
