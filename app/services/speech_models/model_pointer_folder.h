#pragma once

#include "app/utils/json/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// One model folder: archives named by release id (id + ".vspl") and the small pointer files beside them. Every
// file is replaced by an atomic rename, so that a crash leaves the old content or the new, never a part; a
// temporary file left behind by a crash has a name no reader looks at.
class ModelPointerFolder {
public:
    explicit ModelPointerFolder(QString root);

    const QString &root() const { return m_root; }
    bool exists() const;
    // Makes the folder with its parents and, when missing, the empty ".nomedia" marker (a failure to write the
    // marker is ignored). Throws ModelFileError when the folder cannot be made.
    void ensure() const;

    QString filePath(const QString &name) const;
    QString archivePath(const QString &releaseId) const;

    // The file's bytes; none when there is no such file. Throws ModelFileError when it cannot be read.
    std::optional<QByteArray> read(const QString &name) const;
    // The file's text, trimmed; none when there is no such file.
    std::optional<QString> readTrimmedText(const QString &name) const;
    // The whole number the file holds; 0 when there is no such file, it cannot be read or holds something else.
    qint64 readNumber(const QString &name) const;
    // Replaces the file's content atomically. Throws ModelFileError.
    void write(const QString &name, const QByteArray &bytes) const;
    void writeJson(const QString &name, const ordered_json &value) const;
    // Deletes the file; failures are ignored.
    void remove(const QString &name) const;
    // Deletes every archive directly in the folder whose release id is not kept; failures are ignored.
    void removeArchivesExcept(const QStringList &keptIds) const;

private:
    QString m_root;
};
