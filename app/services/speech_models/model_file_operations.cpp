/*
 * Moves, joins, deletes and restricts model files through std::filesystem and QFile. How a failure
 * surfaces depends on the function: a rename throws, a join returns the reason as text, and
 * deletion and permission changes drop their error codes.
 */
#include "app/services/speech_models/model_file_operations.h"

#include "app/services/speech_models/model_file_error.h"

#include <QFile>
#include <filesystem>

namespace modelFiles {

namespace {

constexpr qint64 kJoinReadSize = 1 << 20;

// encodeName() yields the bytes QFile itself uses for a name, so both libraries reach the same
// file when the path is not plain ASCII.
std::filesystem::path nativePath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

} // namespace

void renameOver(const QString &from, const QString &to)
{
    std::error_code error;
    std::filesystem::rename(nativePath(from), nativePath(to), error);
    if (error)
        throw ModelFileError("Cannot move the model file into place: " + error.message());
}

void removeQuietly(const QString &path)
{
    std::error_code error;
    std::filesystem::remove_all(nativePath(path), error);
}

std::optional<QString> joinFiles(const QStringList &parts, const QString &target)
{
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return out.errorString();
    QByteArray buffer(kJoinReadSize, Qt::Uninitialized);
    for (const QString &part : parts) {
        QFile in(part);
        if (!in.open(QIODevice::ReadOnly))
            return in.errorString();
        for (;;) {
            const qint64 got = in.read(buffer.data(), buffer.size());
            // Kept apart from the zero below: a read error must not pass for the end of a part.
            if (got < 0)
                return in.errorString();
            if (got == 0)
                break;
            if (out.write(buffer.constData(), got) != got)
                return out.errorString();
        }
    }
    // QFile buffers its writes, so a full disk may show only here; close() returns no result.
    if (!out.flush())
        return out.errorString();
    out.close();
    return std::nullopt;
}

void restrictToOwner(const QString &path)
{
    std::error_code error;
    std::filesystem::permissions(nativePath(path),
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
        std::filesystem::perm_options::replace, error);
}

} // namespace modelFiles
