/*
 * Makes private copies of source videos and deletes them when they are no longer needed. Copies
 * and folder removals run on a worker thread, while single files are deleted directly. One
 * remembered path belongs to the copy prepared for processing and another to the copy kept for the
 * running job, with the task source set beside it. Remembered or passed-in paths are deleted only
 * when ownsPath places them under the tasks or temporary folder, so a user's own video elsewhere
 * is left alone.
 */
#include "plugins/zelmora_video_translate_plugin/src/video_dub_source_files.h"

#include "app/utils/async/clock.h"
#include "engine/thread_hand_off.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_diagnostics.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_exceptions.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_texts.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// The extension with its dot, ".mp4" when there is none.
QString extensionOf(const QString &name)
{
    const QString suffix = QFileInfo(name).suffix();
    // Only the last suffix counts and its case is kept: "clip.final.MOV" gives ".MOV".
    return suffix.isEmpty() ? u".mp4"_s : u"."_s + suffix;
}

QCoro::Task<> copyOnWorker(QString from, QString to)
{
    auto copying = threadHandOff::run([from, to] {
        // QFile::copy neither creates the parent folder nor overwrites a file, so both are dealt
        // with first.
        QDir().mkpath(QFileInfo(to).absolutePath());
        QFile::remove(to);
        if (!QFile::copy(from, to))
            throw VideoDubException(VideoDubTexts::videoReadFailed);
    });
    co_await std::move(copying);
}

QCoro::Task<> removeTreeOnWorker(QString dir)
{
    auto removing = threadHandOff::run([dir] { QDir(dir).removeRecursively(); });
    co_await std::move(removing);
}

} // namespace

VideoDubSourceFiles::VideoDubSourceFiles(Clock &clock, Folders folders, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_folders(std::move(folders))
{
}

QString VideoDubSourceFiles::underRoot(const QString &root, const QString &path)
{
    // Both paths are made absolute and cleaned first, so ".." parts are resolved before the prefix
    // is compared.
    const QString cleanRoot = QDir::cleanPath(QDir(root).absolutePath());
    const QString cleanPath = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The added slash keeps "/data/tasks2/a.mp4" from passing as a path under "/data/tasks". The
    // root itself does not pass either.
    return cleanPath.startsWith(cleanRoot + u'/') ? cleanPath : QString();
}

QString VideoDubSourceFiles::tasksDir() const
{
    return (m_folders.workspaceDir.isEmpty() ? m_folders.documentsDir : m_folders.workspaceDir) + u"/VideoDub/tasks"_s;
}

bool VideoDubSourceFiles::ownsPath(const QString &path) const
{
    if (path.isEmpty())
        return false;
    if (!m_folders.documentsDir.isEmpty() && !underRoot(tasksDir(), path).isEmpty())
        return true;
    // An empty folder name must be ruled out first, because QDir would resolve it to the current
    // directory and make everything below that look owned.
    return !m_folders.temporaryDir.isEmpty() && !underRoot(m_folders.temporaryDir, path).isEmpty();
}

QCoro::Task<> VideoDubSourceFiles::deleteOwnedFile(std::optional<QString> path)
{
    if (!path || !ownsPath(*path))
        co_return;
    try {
        // A file that is already gone counts as deleted. A real failure is only logged, so callers
        // carry on either way.
        if (QFileInfo::exists(*path) && !QFile::remove(*path))
            throw std::runtime_error("file not deleted");
    } catch (...) {
        qDebug().noquote() << videoDubLogError(u"deleteFile"_s, std::current_exception());
    }
}

QCoro::Task<> VideoDubSourceFiles::deleteOwnedTree(std::optional<QString> dir)
{
    if (!dir || !ownsPath(*dir))
        co_return;
    try {
        co_await removeTreeOnWorker(*dir);
    } catch (...) {
        qDebug().noquote() << videoDubLogError(u"deleteWorkspace"_s, std::current_exception());
    }
}

QCoro::Task<QString> VideoDubSourceFiles::prepareVideoForProcessing(QString path, QString displayName)
{
    if (!QFileInfo(path).isFile())
        throw VideoDubException(VideoDubTexts::videoNotFound);
    // No private folder: nothing is written at the root instead.
    if (m_folders.temporaryDir.isEmpty())
        throw VideoDubException(VideoDubTexts::videoReadFailed);
    // The path is consulted only when displayName is blank: "clip" with the path "a.mov" gives
    // ".mp4", not ".mov".
    const QString ext = extensionOf(displayName.trimmed().isEmpty() ? path : displayName);
    const QString target = m_folders.temporaryDir + u"/zelmora_videodub_sources/source_"_s
        + QString::number(m_clock.nowLocal().toMSecsSinceEpoch()) + ext;
    QPointer self = this;
    co_await copyOnWorker(path, target);
    if (!self) {
        QFile::remove(target); // the page closed while the copy ran: nobody will use or delete it
        co_return target;
    }
    // Remembered only once the copy has succeeded; a failed copy throws before this and leaves the
    // earlier path in place.
    m_preparedVideoPath = target;
    co_return target;
}

QCoro::Task<> VideoDubSourceFiles::deletePreparedVideo()
{
    // The path is taken out before the deletion starts, so a second call finds nothing to do.
    co_await deleteOwnedFile(std::exchange(m_preparedVideoPath, std::nullopt));
}

QCoro::Task<QString> VideoDubSourceFiles::keepVideoUntilTaskFinishes(QString path)
{
    const QString target
        = tasksDir() + u"/source_"_s + QString::number(m_clock.nowLocal().toMSecsSinceEpoch()) + extensionOf(path);
    QPointer self = this;
    co_await copyOnWorker(path, target);
    if (!self) {
        QFile::remove(target); // the page closed before a job could keep it
        co_return target;
    }
    // The earlier job copy goes only after the new one is complete, so a failed copy leaves it
    // usable. The comparison protects the file just written when two calls fall in the same
    // millisecond and share a name.
    if (m_jobVideoPath && *m_jobVideoPath != target)
        co_await deleteOwnedFile(m_jobVideoPath);
    m_jobVideoPath = target;
    m_taskSourcePath = target;
    co_return target;
}

QCoro::Task<> VideoDubSourceFiles::deleteActiveJobVideo()
{
    // Both members are emptied before the deletion, so nothing can pick up the path of a file that
    // is going away.
    const std::optional<QString> path = std::exchange(m_jobVideoPath, std::nullopt);
    m_taskSourcePath.reset();
    co_await deleteOwnedFile(path);
}

void VideoDubSourceFiles::restoreTaskSource(const QString &path)
{
    // The path is taken as given; whether it may be deleted is decided by ownsPath at deletion
    // time.
    m_taskSourcePath = path;
    m_jobVideoPath = path;
}

void VideoDubSourceFiles::removeOnClose(bool jobActive)
{
    // Clean-up runs on after the screen is gone: it only touches files.
    const std::optional<QString> prepared = std::exchange(m_preparedVideoPath, std::nullopt);
    if (prepared && ownsPath(*prepared))
        QFile::remove(*prepared);
    // An active job still needs its copy, so the file stays on disk and its path can be handed
    // back through restoreTaskSource.
    if (!jobActive) {
        const std::optional<QString> kept = std::exchange(m_jobVideoPath, std::nullopt);
        if (kept && ownsPath(*kept))
            QFile::remove(*kept);
    }
}
