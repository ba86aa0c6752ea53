#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;

// Saves pictures and videos the user asked to keep into the first usable Downloads folder (the desktop's, then
// the usual ones under the home folder, then documents), never over an existing file, and keeps for the callers
// the path of the last saved file and why the last failed save failed. The file work runs on a worker.
class GalleryExportService {
public:
    explicit GalleryExportService(Clock &clock);

    // The process's service, on the system clock.
    static GalleryExportService &instance();

    enum class Spaces { Replaced, Kept };

    // Writes the PNG bytes as "<base name>.png", or "<base name>_<ms>.png" when that name is taken.
    QCoro::Task<bool> savePngBytes(QByteArray bytes, QString baseName);
    // The same for any document: "<base name>.<extension>" (the extension reduced to lower-case letters and
    // digits). Spaces in the base name stay, for names a person reads, such as an article's title.
    QCoro::Task<bool> saveBytes(QByteArray bytes, QString baseName, QString extension);
    // Copies an existing video as its own file name, or "<ms>_<file name>" when that name is taken.
    QCoro::Task<bool> saveVideoFile(QString path);
    struct Outcome;
    // The same, answering with this save's own outcome, which another save finishing meanwhile cannot change.
    QCoro::Task<Outcome> copyVideoFile(QString path);
    // The message, and on a new line the saved file's path when there is one.
    QString saveSuccessMessage(const QString &message) const;
    // Nothing needs granting on this platform.
    QCoro::Task<bool> ensurePermission() { co_return true; }

    // Of the last save that finished: the file it wrote, or why it failed.
    std::optional<QString> lastSavedPath() const;
    std::optional<QString> lastError() const;

    // The folders tried, in order, each once.
    static QStringList candidateSaveDirectories();
    // A caller's base name reduced to letters and digits of any script, ".", "_" and "-", so that the file stays in
    // its folder; "..", control characters and leading dots are removed.
    static QString safeBaseName(const QString &baseName, Spaces spaces = Spaces::Replaced);

    struct Outcome {
        std::optional<QString> savedPath;
        std::optional<QString> error;
    };

private:
    void finish(const Outcome &outcome);

    Clock &m_clock;
    mutable QMutex m_mutex;
    std::optional<QString> m_lastSavedPath;
    std::optional<QString> m_lastError;
};
