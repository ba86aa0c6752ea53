#include "app/services/downloads/gallery_export_service.h"

#include "app/platform/system/system_clock.h"
#include "app/services/downloads/downloads_texts.h"
#include "app/utils/async/clock.h"
#include "engine/thread_hand_off.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <unistd.h>
#include <variant>

using namespace Qt::StringLiterals;

namespace {

// Enough to step past files another save put down in the same millisecond.
constexpr int kNameAttempts = 64;
constexpr qint64 kCopyChunk = 1 << 20;

using SaveOutcome = GalleryExportService::Outcome;
// The target name of an attempt: 0 is the plain name, later ones carry the time (plus the attempt, past the first).
using NameForAttempt = std::function<QString(int attempt)>;
// Puts the content into the open temporary file; false (with the file's error) when it could not.
using FillTemporary = std::function<bool(QFile &file, QString &error)>;

QString systemError(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

// Makes the folder with its parents; the reason when it cannot be made or is not a folder.
std::optional<QString> makeFolder(const QString &folder)
{
    std::error_code error;
    const std::filesystem::path path(QFile::encodeName(folder).toStdString());
    std::filesystem::create_directories(path, error);
    if (error)
        return QString::fromStdString(error.message());
    if (!std::filesystem::is_directory(path, error))
        return systemError(ENOTDIR);
    return std::nullopt;
}

// Gives the temporary file its final name unless that name is taken: 0 or the errno (EEXIST when taken).
int placeWithoutReplacing(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // File systems without the no-replace rename still refuse a hard link over an existing name.
    if (::link(source.constData(), target.constData()) != 0)
        return errno;
    ::unlink(source.constData());
    return 0;
}

// Writes the content under a temporary name in the folder, then gives it the first free target name. The target
// written, or the reason this folder failed.
std::variant<QString, QString> saveInFolder(
    const QString &folder, const NameForAttempt &nameFor, const FillTemporary &fill)
{
    if (const std::optional<QString> error = makeFolder(folder))
        return std::variant<QString, QString>(std::in_place_index<1>, folder + u": "_s + *error);
    QTemporaryFile temporary(folder + u"/.zelmora-save-XXXXXX"_s);
    if (!temporary.open())
        return std::variant<QString, QString>(std::in_place_index<1>, folder + u": "_s + temporary.errorString());
    QString fillError;
    if (!fill(temporary, fillError) || !temporary.flush() || ::fsync(temporary.handle()) != 0) {
        const QString reason = fillError.isEmpty() ? temporary.errorString() : fillError;
        return std::variant<QString, QString>(std::in_place_index<1>, folder + u": "_s + reason);
    }
    temporary.close();
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QString target = folder + u'/' + nameFor(attempt);
        if (QFileInfo::exists(target))
            continue;
        const int result = placeWithoutReplacing(temporary.fileName(), target);
        if (result == EEXIST)
            continue; // taken since the look: another save was quicker
        if (result != 0)
            return std::variant<QString, QString>(std::in_place_index<1>, folder + u": "_s + systemError(result));
        temporary.setAutoRemove(false); // it has its final name now
        return std::variant<QString, QString>(std::in_place_index<0>, target);
    }
    return std::variant<QString, QString>(std::in_place_index<1>, folder + u": "_s + systemError(EEXIST));
}

// Tries each candidate folder in turn; the notes of the failed ones become the error when none succeeds.
SaveOutcome saveToFirstFolder(const NameForAttempt &nameFor, const FillTemporary &fill, const QString &missingNote)
{
    QStringList notes;
    for (const QString &folder : GalleryExportService::candidateSaveDirectories()) {
        const std::variant<QString, QString> saved = saveInFolder(folder, nameFor, fill);
        if (saved.index() == 1) {
            notes.append(std::get<1>(saved));
            continue;
        }
        const QString &target = std::get<0>(saved);
        if (QFileInfo::exists(target))
            return SaveOutcome {.savedPath = target, .error = std::nullopt};
        notes.append(missingNote + target);
    }
    return SaveOutcome {
        .savedPath = std::nullopt, .error = notes.isEmpty() ? DownloadsTexts::noFolder : notes.join(u" | "_s)};
}

SaveOutcome writeBytes(const QByteArray &bytes, const QString &baseName, const QString &extension, qint64 nowMs)
{
    const QString suffix = u'.' + extension;
    const NameForAttempt nameFor = [&](int attempt) -> QString {
        if (attempt == 0)
            return baseName + suffix;
        return baseName + u'_' + QString::number(nowMs + attempt - 1) + suffix;
    };
    const FillTemporary fill = [&](QFile &file, QString &) { return file.write(bytes) == bytes.size(); };
    return saveToFirstFolder(nameFor, fill, DownloadsTexts::writtenButMissing);
}

SaveOutcome copyVideo(const QString &source, qint64 nowMs)
{
    QString fileName = QFileInfo(source).fileName();
    if (fileName.isEmpty())
        fileName = u"video_"_s + QString::number(nowMs) + u".mp4"_s;
    const NameForAttempt nameFor = [&](int attempt) -> QString {
        if (attempt == 0)
            return fileName;
        return QString::number(nowMs + attempt - 1) + u'_' + fileName;
    };
    const FillTemporary fill = [&](QFile &file, QString &error) {
        QFile input(source);
        if (!input.open(QIODevice::ReadOnly)) {
            error = input.errorString();
            return false;
        }
        while (!input.atEnd()) {
            const QByteArray chunk = input.read(kCopyChunk);
            if (chunk.isEmpty() && input.error() != QFileDevice::NoError) {
                error = input.errorString();
                return false;
            }
            if (file.write(chunk) != chunk.size())
                return false;
        }
        return true;
    };
    return saveToFirstFolder(nameFor, fill, DownloadsTexts::copiedButMissing);
}

} // namespace

GalleryExportService::GalleryExportService(Clock &clock)
    : m_clock(clock)
{
}

QCoro::Task<bool> GalleryExportService::savePngBytes(QByteArray bytes, QString baseName)
{
    const qint64 nowMs = m_clock.nowUtcMs();
    const QString name = safeBaseName(baseName);
    QCoro::Task<SaveOutcome> saving
        = threadHandOff::run([bytes, name, nowMs] { return writeBytes(bytes, name, u"png"_s, nowMs); });
    const SaveOutcome outcome = co_await saving;
    finish(outcome);
    co_return outcome.savedPath.has_value();
}

QCoro::Task<bool> GalleryExportService::saveBytes(QByteArray bytes, QString baseName, QString extension)
{
    const qint64 nowMs = m_clock.nowUtcMs();
    const QString name = safeBaseName(baseName, Spaces::Kept);
    QString suffix;
    for (const QChar c : extension.toLower()) {
        if (((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) && suffix.size() < 8)
            suffix.append(c);
    }
    if (suffix.isEmpty())
        suffix = u"bin"_s;
    QCoro::Task<SaveOutcome> saving
        = threadHandOff::run([bytes, name, suffix, nowMs] { return writeBytes(bytes, name, suffix, nowMs); });
    const SaveOutcome outcome = co_await saving;
    finish(outcome);
    co_return outcome.savedPath.has_value();
}

QCoro::Task<bool> GalleryExportService::saveVideoFile(QString path)
{
    QCoro::Task<SaveOutcome> copying = copyVideoFile(std::move(path));
    const SaveOutcome outcome = co_await std::move(copying);
    co_return outcome.savedPath.has_value();
}

QCoro::Task<GalleryExportService::Outcome> GalleryExportService::copyVideoFile(QString path)
{
    const qint64 nowMs = m_clock.nowUtcMs();
    // A folder or a missing path is no video; nothing is made for it.
    if (!QFileInfo(path).isFile()) {
        const SaveOutcome missing {.savedPath = std::nullopt, .error = DownloadsTexts::videoMissing};
        finish(missing);
        co_return missing;
    }
    QCoro::Task<SaveOutcome> copying = threadHandOff::run([path, nowMs] { return copyVideo(path, nowMs); });
    const SaveOutcome outcome = co_await copying;
    finish(outcome);
    co_return outcome;
}

QString GalleryExportService::saveSuccessMessage(const QString &message) const
{
    const std::optional<QString> path = lastSavedPath();
    if (!path || path->isEmpty())
        return message;
    return message + u'\n' + *path;
}

std::optional<QString> GalleryExportService::lastSavedPath() const
{
    const QMutexLocker lock(&m_mutex);
    return m_lastSavedPath;
}

std::optional<QString> GalleryExportService::lastError() const
{
    const QMutexLocker lock(&m_mutex);
    return m_lastError;
}

void GalleryExportService::finish(const SaveOutcome &outcome)
{
    const QMutexLocker lock(&m_mutex);
    m_lastSavedPath = outcome.savedPath;
    m_lastError = outcome.error;
}

QStringList GalleryExportService::candidateSaveDirectories()
{
    QStringList folders;
    const auto add = [&folders](const QString &path) {
        if (path.isEmpty())
            return;
        const QString cleaned = QDir::cleanPath(path);
        if (!folders.contains(cleaned))
            folders.append(cleaned);
    };
    add(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        home = qEnvironmentVariable("USERPROFILE");
    if (!home.isEmpty()) {
        add(home + u"/Downloads"_s);
        add(home + u"/downloads"_s);
        add(home + u"/Desktop/Downloads"_s);
    }
    add(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    return folders;
}

QString GalleryExportService::safeBaseName(const QString &baseName, Spaces spaces)
{
    QString name;
    name.reserve(baseName.size());
    const QString given = spaces == Spaces::Kept ? baseName.trimmed() : baseName;
    for (const QChar c : given) {
        if (c == u'/' || c == u'\\')
            continue;
        // Letters, digits and their combining marks of every script (a Kazakh title in Cyrillic or Zaze); separators,
        // control and direction characters never reach the name.
        const bool kept = c.isLetterOrNumber() || c.isMark() || c == u'.' || c == u'_' || c == u'-'
            || (spaces == Spaces::Kept && c == u' ');
        name.append(kept ? c : u'_');
    }
    while (name.contains(u".."_s))
        name.replace(u".."_s, QString());
    // A leading dot would hide the file.
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    return name.isEmpty() ? u"image"_s : name;
}
