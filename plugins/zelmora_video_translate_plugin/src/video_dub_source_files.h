#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;

// The files the dubbing makes of the user's video and owns: the private copy of a picked video, the copy a job
// keeps until it finishes (the task's source), and the folders under the tasks folder. Only a path under the tasks
// folder or the private folder is ever deleted.
class VideoDubSourceFiles : public QObject {
public:
    struct Folders {
        // The user's documents folder; the tasks folder is under it when no workspace is given.
        QString documentsDir;
        // The per-user private folder for the prepared copies and the extracted sound.
        QString temporaryDir;
        // The program's own folder for the jobs' working files; empty: documentsDir.
        QString workspaceDir;
    };

    VideoDubSourceFiles(Clock &clock, Folders folders, QObject *parent = nullptr);

    // The path, cleaned, when it lies inside root; empty otherwise.
    static QString underRoot(const QString &root, const QString &path);

    QString tasksDir() const;
    bool ownsPath(const QString &path) const;
    QCoro::Task<> deleteOwnedFile(std::optional<QString> path);
    // Removes an owned folder with all it holds, on a worker.
    QCoro::Task<> deleteOwnedTree(std::optional<QString> dir);

    // A private copy of the picked video, which the dubbing reads instead of the user's file.
    QCoro::Task<QString> prepareVideoForProcessing(QString path, QString displayName);
    QCoro::Task<> deletePreparedVideo();
    // A copy under the tasks folder that the job keeps across restarts; it becomes the task's source.
    QCoro::Task<QString> keepVideoUntilTaskFinishes(QString path);
    // Deletes the job's kept copy and forgets the task's source.
    QCoro::Task<> deleteActiveJobVideo();

    const std::optional<QString> &taskSourcePath() const { return m_taskSourcePath; }
    void setTaskSourcePath(std::optional<QString> path) { m_taskSourcePath = std::move(path); }
    // A stored task's source, which is also the job's kept copy.
    void restoreTaskSource(const QString &path);
    // The screen's end: the prepared copy goes, and the kept copy too when no job holds it.
    void removeOnClose(bool jobActive);

private:
    Clock &m_clock;
    Folders m_folders;
    std::optional<QString> m_preparedVideoPath;
    std::optional<QString> m_taskSourcePath;
    std::optional<QString> m_jobVideoPath;
};
