#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QString>

// A file written under a temporary name beside its target and put in place by one rename, so that no reader ever
// finds a partly written file under the target's name (an existence test then means a whole file). Until it is
// released, destroying the object deletes the temporary file.
class PartialFile {
public:
    // Writes to `path`, replacing an earlier file of that name.
    explicit PartialFile(QString path);
    ~PartialFile();
    PartialFile(const PartialFile &) = delete;
    PartialFile &operator=(const PartialFile &) = delete;

    // An unguessable name beside the target: "." + its name + "." + 12 hexadecimal digits + ".part".
    static QString pathBeside(const QString &targetPath);

    bool open();
    bool write(QByteArrayView bytes);
    // Bytes written so far.
    qint64 size() const { return m_size; }
    const QString &path() const { return m_path; }
    QString errorString() const { return m_file.errorString(); }
    // Hands the written bytes to the system and closes the file; they stay under the temporary name.
    bool close();
    // The file is no longer this object's to delete (it was renamed, or handed to a worker that renames it).
    void release() { m_owned = false; }
    // Closes and deletes the file now.
    void discard();

    // Syncs the file to disk, renames it over `to` (replacing it) and syncs the folder, so a crash leaves the old
    // file or the new one. Blocking: large files are committed on a worker.
    static bool commit(const QString &from, const QString &to, QString *error = nullptr);

private:
    QString m_path;
    QFile m_file;
    qint64 m_size = 0;
    bool m_owned = true;
};
