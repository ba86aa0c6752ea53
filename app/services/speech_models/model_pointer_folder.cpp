/*
 * Gives access by name to the small files and archives of one folder. Reads tell a missing file
 * (no value) from an unreadable one (an exception), while writes go through writeFileAtomically().
 * The object caches nothing but the root path, so each call sees the folder as it is on disk.
 */
#include "app/services/speech_models/model_pointer_folder.h"

#include "app/services/speech_models/model_file_error.h"
#include "app/services/speech_models/model_file_operations.h"
#include "app/utils/files/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

ModelPointerFolder::ModelPointerFolder(QString root)
    : m_root(std::move(root))
{
}

bool ModelPointerFolder::exists() const
{
    return QFileInfo(m_root).isDir();
}

void ModelPointerFolder::ensure() const
{
    // mkpath() also succeeds when the folder is already there, so repeated calls are harmless.
    if (!QDir().mkpath(m_root))
        throw ModelFileError("Cannot create the model folder");
    const QString marker = filePath(QStringLiteral(".nomedia"));
    if (!QFileInfo::exists(marker)) {
        QFile file(marker);
        (void)file.open(QIODevice::WriteOnly); // only a hint to media scanners
    }
}

QString ModelPointerFolder::filePath(const QString &name) const
{
    return m_root + u'/' + name;
}

QString ModelPointerFolder::archivePath(const QString &releaseId) const
{
    return filePath(releaseId + u".vspl"_s);
}

std::optional<QByteArray> ModelPointerFolder::read(const QString &name) const
{
    QFile file(filePath(name));
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw ModelFileError("Cannot read the model pointer: " + file.errorString().toStdString());
    QByteArray bytes = file.readAll();
    // readAll() returns whatever it got, even after an error, so a cut-short read shows only in
    // error().
    if (file.error() != QFileDevice::NoError)
        throw ModelFileError("Cannot read the model pointer: " + file.errorString().toStdString());
    return bytes;
}

std::optional<QString> ModelPointerFolder::readTrimmedText(const QString &name) const
{
    const std::optional<QByteArray> bytes = read(name);
    if (!bytes)
        return std::nullopt;
    return QString::fromUtf8(*bytes).trimmed();
}

// Text of "42" with a line break gives 42; "42x", an empty file and a read failure give 0, so a
// caller cannot tell these from a stored 0.
qint64 ModelPointerFolder::readNumber(const QString &name) const
{
    std::optional<QString> text;
    try {
        text = readTrimmedText(name);
    } catch (const ModelFileError &) {
    }
    bool ok = false;
    const qint64 number = text ? text->toLongLong(&ok) : 0;
    return ok ? number : 0;
}

void ModelPointerFolder::write(const QString &name, const QByteArray &bytes) const
{
    QString error;
    if (!writeFileAtomically(filePath(name), bytes, &error))
        throw ModelFileError("Cannot write the model pointer: " + error.toStdString());
}

void ModelPointerFolder::writeJson(const QString &name, const ordered_json &value) const
{
    write(name, QByteArray::fromStdString(json::compact(value)));
}

void ModelPointerFolder::remove(const QString &name) const
{
    QFile::remove(filePath(name));
}

void ModelPointerFolder::removeArchivesExcept(const QStringList &keptIds) const
{
    const QFileInfoList archives = QDir(m_root).entryInfoList({QStringLiteral("*.vspl")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &archive : archives) {
        // The name filter ignores case, so the suffix is compared again exactly.
        // completeBaseName() strips only the last suffix: "tts-1.2.vspl" is matched as "tts-1.2",
        // where baseName() would give "tts-1".
        if (archive.suffix() == u"vspl" && !keptIds.contains(archive.completeBaseName()))
            modelFiles::removeQuietly(archive.absoluteFilePath());
    }
}
