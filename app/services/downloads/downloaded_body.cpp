/*
 * Sorts a finished download by its first bytes and brings it to its target name. An archive is
 * renamed aside and one entry extracted; plain content is parsed as JSON and possibly rewritten;
 * other kinds are committed unread. Scope guards clear the temporary files on each return, so an
 * error path needs no cleanup of its own. Errors travel as a Result, which separates a useless
 * answer from a local failure.
 */
#include "app/services/downloads/downloaded_body.h"

#include "app/services/downloads/zip_entry_extractor.h"
#include "app/utils/files/atomic_file.h"
#include "app/utils/files/partial_file.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <nlohmann/json.hpp>

namespace {

using Result = DownloadedBody::Result;
using Outcome = DownloadedBody::Outcome;

// Deletes the file when the scope ends, whatever happened.
struct RemoveOnExit {
    QString path;
    ~RemoveOnExit() { QFile::remove(path); }
};

// A file that cannot be opened gives an empty array, which is no ZIP signature, so the body goes
// on to the plain branches and the error surfaces there.
QByteArray readHead(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(4) : QByteArray();
}

// No declared charset counts as UTF-8; " UTF-8 " is trimmed and lowered to "utf-8" and matches
// too.
bool isUtf8(const QByteArray &charset)
{
    const QByteArray name = charset.trimmed().toLower();
    return name.isEmpty() || name == "utf-8" || name == "utf8";
}

Result unpack(BookFileKind kind, const QString &bodyPath, const QString &targetPath, qint64 maxBytes)
{
    const QFileInfo target(targetPath);
    const QString archivePath = target.absolutePath() + QLatin1Char('/') + DownloadedBody::kArchiveName;
    const RemoveOnExit archiveGone {archivePath};
    // QFile::rename refuses an existing name, so an archive left by an interrupted run would
    // otherwise block this one.
    QFile::remove(archivePath);
    if (!QFile::rename(bodyPath, archivePath))
        return {Outcome::Failed, QStringLiteral("cannot keep the archive")};
    const QString wanted = target.fileName();
    const auto matches = [kind, wanted](QStringView name) {
        // A suffix match accepts the wanted name inside any folder of the archive. A timeline has
        // no fallback by file type and needs its own name.
        return name.endsWith(wanted) || (kind == BookFileKind::Segments && name.endsWith(u".json"))
            || (kind == BookFileKind::Audio && name.endsWith(u".mp3"));
    };
    const ZipEntryExtractor::Result extracted = ZipEntryExtractor::extract(archivePath, matches, targetPath, maxBytes);
    switch (extracted.outcome) {
    case ZipEntryExtractor::Outcome::Extracted:
        return {Outcome::Stored, {}};
    case ZipEntryExtractor::Outcome::NoEntry:
        return {Outcome::Unusable, extracted.error};
    case ZipEntryExtractor::Outcome::Failed:
        break;
    }
    return {Outcome::Failed, extracted.error};
}

// Content must be JSON; a {"segments": ...} answer keeps only the member, anything else is kept as received.
Result storeContent(const QString &bodyPath, const QString &targetPath, const QByteArray &charset)
{
    QFile body(bodyPath);
    if (!body.open(QIODevice::ReadOnly))
        return {Outcome::Failed, body.errorString()};
    QByteArray bytes = body.readAll();
    body.close();
    const bool utf8 = isUtf8(charset);
    if (!utf8) {
        QStringDecoder decoder(charset.constData());
        // An unknown charset name leaves the bytes as received, and the parser below decides
        // whether they are usable.
        if (decoder.isValid()) {
            const QString text = decoder.decode(bytes);
            if (decoder.hasError())
                return {Outcome::Unusable, QStringLiteral("not %1 text").arg(QString::fromLatin1(charset))};
            bytes = text.toUtf8();
        }
    }
    nlohmann::ordered_json document;
    try {
        // The parser also refuses malformed UTF-8.
        document = nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const nlohmann::json::exception &error) {
        return {Outcome::Unusable, QString::fromUtf8(error.what())};
    }
    QString error;
    // For example, {"segments": [1, 2], "v": 3} is stored as [1,2]; a top-level array skips this
    // branch.
    if (document.is_object() && document.contains("segments")) {
        const std::string unwrapped = document["segments"].dump();
        if (!writeFileAtomically(targetPath, QByteArrayView(unwrapped.data(), qsizetype(unwrapped.size())), &error))
            return {Outcome::Failed, error};
        return {Outcome::Stored, {}};
    }
    // The body already holds the right bytes, so it is moved, not written again. Converted text
    // exists only in memory and has to be written out.
    if (utf8) {
        if (!PartialFile::commit(bodyPath, targetPath, &error))
            return {Outcome::Failed, error};
        return {Outcome::Stored, {}};
    }
    if (!writeFileAtomically(targetPath, bytes, &error))
        return {Outcome::Failed, error};
    return {Outcome::Stored, {}};
}

} // namespace

bool DownloadedBody::isZipData(QByteArrayView bytes)
{
    // The size test comes first because first(4) requires at least four bytes.
    return bytes.size() >= 4 && bytes.first(4) == QByteArrayView("PK\x03\x04", 4);
}

DownloadedBody::Result DownloadedBody::store(
    BookFileKind kind, const QString &bodyPath, const QString &targetPath, const QByteArray &charset, qint64 maxBytes)
{
    // Once the body has been renamed, nothing is left under this path and the removal does
    // nothing.
    const RemoveOnExit bodyGone {bodyPath};
    if (isZipData(readHead(bodyPath)))
        return unpack(kind, bodyPath, targetPath, maxBytes);
    if (kind == BookFileKind::Segments)
        return storeContent(bodyPath, targetPath, charset);
    QString error;
    if (!PartialFile::commit(bodyPath, targetPath, &error))
        return {Outcome::Failed, error};
    return {Outcome::Stored, {}};
}
