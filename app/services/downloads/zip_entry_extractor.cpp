/*
 * Copies one entry of a ZIP archive to a given path, using libzip. extract walks the entries in
 * archive order, drops those whose name, encryption or declared size rules them out, and hands the
 * first one left to copyEntry. That inflates it block by block into a PartialFile and commits the
 * file to the target at the end. The outcome separates an archive with nothing to take from an
 * entry that was chosen and then failed.
 */
#include "app/services/downloads/zip_entry_extractor.h"

#include "app/utils/files/partial_file.h"

#include <QFile>
#include <memory>
#include <optional>
#include <zip.h>

namespace {

using Archive = std::unique_ptr<zip_t, decltype(&zip_discard)>;
using EntryFile = std::unique_ptr<zip_file_t, decltype(&zip_fclose)>;

ZipEntryExtractor::Result noEntry(const QString &why)
{
    return {ZipEntryExtractor::Outcome::NoEntry, why};
}

ZipEntryExtractor::Result failed(const QString &why)
{
    return {ZipEntryExtractor::Outcome::Failed, why};
}

// The entry's size, or none when it is a directory, encrypted or of unknown size.
std::optional<zip_uint64_t> plainFileSize(zip_t *archive, zip_uint64_t index)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    // libzip fills only the fields flagged in valid, so size may be read only when ZIP_STAT_SIZE
    // is set.
    if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return std::nullopt;
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
        return std::nullopt;
    return stat.size;
}

ZipEntryExtractor::Result copyEntry(zip_t *archive, zip_uint64_t index, const QString &targetPath, qint64 maxBytes)
{
    // Lives inside the caller's archive handle, so the entry is closed before the archive is
    // discarded.
    const EntryFile entry(zip_fopen_index(archive, index, 0), &zip_fclose);
    if (!entry)
        return failed(QString::fromUtf8(zip_strerror(archive)));
    PartialFile out(PartialFile::pathBeside(targetPath));
    if (!out.open())
        return failed(out.errorString());
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const zip_int64_t read = zip_fread(entry.get(), buffer.data(), zip_uint64_t(buffer.size()));
        if (read < 0)
            return failed(QString::fromUtf8(zip_file_strerror(entry.get())));
        if (read == 0)
            break;
        // The size the archive declares is not trusted: the cap holds for the bytes actually inflated.
        if (out.size() + read > maxBytes)
            return failed(QStringLiteral("archive entry larger than %1 bytes").arg(maxBytes));
        if (!out.write(QByteArrayView(buffer.constData(), read)))
            return failed(out.errorString());
    }
    if (!out.close())
        return failed(out.errorString());
    QString error;
    if (!PartialFile::commit(out.path(), targetPath, &error))
        return failed(error);
    out.release();
    return {ZipEntryExtractor::Outcome::Extracted, {}};
}

} // namespace

bool ZipEntryExtractor::isSafeEntryName(QStringView name)
{
    if (name.isEmpty() || name.endsWith(u'/') || name.startsWith(u'/') || name.contains(u'\\'))
        return false;
    // Whole segments are compared, so "a/../b" is refused while "a..b/c" passes.
    for (const QStringView segment : name.split(u'/')) {
        if (segment == u"..")
            return false;
    }
    return true;
}

ZipEntryExtractor::Result ZipEntryExtractor::extract(
    const QString &archivePath, const Matcher &matches, const QString &targetPath, qint64 maxBytes)
{
    int openError = 0;
    // The archive is only read, so the handle is dropped with zip_discard, which writes nothing
    // back.
    const Archive archive(zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &openError), &zip_discard);
    if (!archive)
        return noEntry(QStringLiteral("unreadable archive (libzip error %1)").arg(openError));
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        const char *rawName = zip_get_name(archive.get(), zip_uint64_t(index), 0);
        if (!rawName)
            continue;
        const QString name = QString::fromUtf8(rawName);
        // Directory entries drop out here, since their names end with a slash.
        if (!isSafeEntryName(name) || !matches(name))
            continue;
        const std::optional<zip_uint64_t> size = plainFileSize(archive.get(), zip_uint64_t(index));
        if (!size || *size > zip_uint64_t(maxBytes))
            continue;
        // The first entry that passes decides the result: if copying it fails, later entries are
        // not tried.
        return copyEntry(archive.get(), zip_uint64_t(index), targetPath, maxBytes);
    }
    return noEntry(QStringLiteral("no matching entry"));
}
