/*
 * Turns voice notes into one audio file and puts that file into Downloads. A single audio note
 * passes through with its own path, while several notes, or one taken from a video, go to the host
 * over the method channel and the host's output is moved into the exports folder under a stamped
 * name. The returned AiVoiceExportFile carries path and visible name from prepare to share, which
 * stages a copy when the two differ. A running merge and cancel meet in m_cancelled: prepare
 * clears it, cancel raises it, and the merge reads it once the host has answered.
 */
#include "app/services/secretary/device_ai_voice_audio_exporter.h"

#include "app/platform/files/file_opener.h"
#include "app/services/downloads/gallery_export_service.h"
#include "app/services/secretary/ai_voice_note_store.h"
#include "app/utils/async/clock.h"
#include "app/utils/json/json.h"
#include "engine/method_channel.h"
#include "engine/private_temp_dir.h"
#include "engine/thread_hand_off.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <filesystem>

using namespace Qt::StringLiterals;

namespace {

const QString kExportNoNotes = u"Аудио жазбаларды таңдаңыз."_s;
const QString kExportNoteMissing = u"Аудио жазба табылмады."_s;
const QString kExportNotMerged = u"Біріктірілген аудио дайындалмады."_s;
const QString kExportCancelled = u"Аудионы шығару тоқтатылды."_s;
const QString kExportEmpty = u"Біріктірілген аудио бос."_s;
const QString kExportNotSaved = u"Аудио файлы сақталмады."_s;

// The length of a plain PCM WAV header; a merged file no longer than this holds no sound and is
// refused.
constexpr qint64 kWavHeaderBytes = 44;
constexpr qint64 kExportLifetimeMs = 24LL * 60 * 60 * 1000;

// The lower-cased extension with its dot; empty when the file name has none.
QString exportExtension(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot in first place does not count, so ".wav" gives an empty string while "note.M4A" gives
    // ".m4a".
    return dot <= 0 ? QString() : name.mid(dot).toLower();
}

// The local time's ISO form with every non-digit removed: milliseconds, and microseconds when not zero.
QString exportStamp(qint64 utcMicros)
{
    QString digits;
    for (const QChar c : json::formatIsoLocal(utcMicros)) {
        if (c.isDigit())
            digits += c;
    }
    return digits;
}

// Makes the folder and removes the plain files in it (links are not followed) older than a day.
void prepareExportsFolder(const QString &folder, qint64 nowMs)
{
    // An empty name comes from defaultExportsFolder when there is no private temporary folder. It
    // has to stop here, because the callers append a slash and a file name and would otherwise aim
    // at the root.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        throw AiVoiceNoteFileError(kExportNotSaved, folder);
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        if (entry.lastModified().toMSecsSinceEpoch() < nowMs - kExportLifetimeMs)
            QFile::remove(entry.absoluteFilePath()); // a file that stays is tried again next time
    }
}

// Renames the native output onto the target, or copies it across volumes and removes the output.
void moveExport(const QString &output, const QString &target)
{
    std::error_code failed;
    // The error_code form reports failure instead of throwing, which lets a rename across volumes
    // fall through to the copy below.
    std::filesystem::rename(QFile::encodeName(output).toStdString(), QFile::encodeName(target).toStdString(), failed);
    if (!failed)
        return;
    if (!QFile::copy(output, target))
        throw AiVoiceNoteFileError(kExportNotSaved, target);
    QFile::remove(output);
}

} // namespace

DeviceAiVoiceAudioExporter::DeviceAiVoiceAudioExporter(
    BinaryMessenger appEnd, Clock &clock, GalleryExportService &downloads, FileOpener &opener, QString exportsFolder)
    : m_messenger(std::move(appEnd))
    , m_clock(clock)
    , m_downloads(downloads)
    , m_opener(opener)
    , m_exportsFolder(std::move(exportsFolder))
{
}

QString DeviceAiVoiceAudioExporter::defaultExportsFolder()
{
    const QString temporary = privateTempDir();
    return temporary.isEmpty() ? QString() : temporary + u"/zelmora_voice_exports"_s;
}

QString DeviceAiVoiceAudioExporter::mime(const QString &extension)
{
    static const QHash<QString, QString> types {{u".wav"_s, u"audio/wav"_s}, {u".mp3"_s, u"audio/mpeg"_s},
        {u".m4a"_s, u"audio/mp4"_s}, {u".aac"_s, u"audio/aac"_s}, {u".flac"_s, u"audio/flac"_s},
        {u".ogg"_s, u"audio/ogg"_s}, {u".opus"_s, u"audio/ogg"_s}, {u".aif"_s, u"audio/aiff"_s},
        {u".aiff"_s, u"audio/aiff"_s}, {u".caf"_s, u"audio/x-caf"_s}};
    // The keys include the dot, so an extension without one, an empty one or an unknown one gives
    // the general binary type.
    return types.value(extension.toLower(), u"application/octet-stream"_s);
}

QCoro::Task<AiVoiceExportFile> DeviceAiVoiceAudioExporter::prepare(QList<AiVoiceNote> notes)
{
    if (notes.isEmpty())
        throw UserError(kExportNoNotes);
    // Cleared for each new export; a cancel left over from an earlier one would otherwise end this
    // merge.
    m_cancelled = false;
    // The notes are checked before the host is asked, so one missing or zero-length file fails the
    // whole export without a partial merge.
    for (const AiVoiceNote &note : notes) {
        const QFileInfo file(note.path);
        if (!file.isFile() || file.size() <= 0)
            throw AiVoiceNoteFileError(kExportNoteMissing, note.path);
    }
    const QString stamp = exportStamp(m_clock.nowUtcMicros());
    if (notes.size() == 1 && !notes.first().fromVideo) {
        // One audio note is shared as it is, under an export name.
        const QString extension = exportExtension(notes.first().path);
        co_return AiVoiceExportFile {notes.first().path, u"Zelmora_audio_"_s + stamp + extension, mime(extension)};
    }
    QCoro::Task<AiVoiceExportFile> merging = merge(std::move(notes), stamp);
    AiVoiceExportFile merged = co_await merging;
    co_return merged;
}

QCoro::Task<AiVoiceExportFile> DeviceAiVoiceAudioExporter::merge(QList<AiVoiceNote> notes, QString stamp)
{
    // The lambda takes copies by value and so needs nothing from this object while it runs.
    const QString folder = m_exportsFolder;
    const qint64 nowMs = m_clock.nowUtcMs();
    QCoro::Task<> preparing = threadHandOff::run([folder, nowMs] { prepareExportsFolder(folder, nowMs); });
    co_await preparing;
    const QString target = folder + u"/Zelmora_merged_"_s + stamp + u".wav"_s;
    EncodableList paths;
    for (const AiVoiceNote &note : notes)
        paths.emplace_back(note.path.toStdString());
    EncodableMap arguments;
    arguments.emplace(EncodableValue(std::string("paths")), EncodableValue(std::move(paths)));
    const MethodChannel channel(m_messenger, kChannelName);
    try {
        QCoro::Task<MethodResponse> asking = channel.invokeMethod(std::string("mergeAudio"), std::move(arguments));
        const MethodResponse response = co_await asking;
        const EncodableValue answer = response.valueOrThrow("mergeAudio", kChannelName);
        const std::string *output = answer["path"].getIf<std::string>();
        if (!output)
            throw UserError(kExportNotMerged);
        // The move comes before the cancel check, so that a cancelled merge already has its output
        // at target, where the catch below removes it. Checked first, the host's file would stay
        // where the host wrote it.
        moveExport(QString::fromStdString(*output), target);
        if (m_cancelled)
            throw UserError(kExportCancelled);
        const QFileInfo merged(target);
        if (!merged.isFile() || merged.size() <= kWavHeaderBytes)
            throw UserError(kExportEmpty);
        co_return AiVoiceExportFile {target, merged.fileName(), u"audio/wav"_s};
    } catch (const std::exception &) {
        QFile::remove(target); // a half-made export is never left behind
        throw;
    }
}

QCoro::Task<> DeviceAiVoiceAudioExporter::share(AiVoiceExportFile file, QRect)
{
    // No share sheet here: the file goes into Downloads under its export name and that folder is opened.
    QString source = file.path;
    // A merged file already bears its export name and skips this step; a single note still has its
    // own file name and needs a renamed copy.
    if (QFileInfo(source).fileName() != file.name) {
        const QString folder = m_exportsFolder;
        const qint64 nowMs = m_clock.nowUtcMs();
        QCoro::Task<QString> staging = threadHandOff::run([folder, nowMs, file] {
            // The single-note path never went through merge, so the folder may not exist yet.
            prepareExportsFolder(folder, nowMs);
            // Taking only the last path component keeps the copy inside the exports folder.
            const QString named = folder + u'/' + QFileInfo(file.name).fileName();
            // QFile::copy refuses to overwrite, so a copy staged earlier under this name has to go
            // first.
            QFile::remove(named);
            if (!QFile::copy(file.path, named))
                throw AiVoiceNoteFileError(kExportNotSaved, named);
            return named;
        });
        source = co_await staging;
    }
    // This save's own outcome: another save finishing meanwhile changes the service's last one.
    QCoro::Task<GalleryExportService::Outcome> saving = m_downloads.copyVideoFile(source);
    const GalleryExportService::Outcome outcome = co_await std::move(saving);
    if (!outcome.savedPath)
        throw UserError(outcome.error.value_or(kExportNotSaved));
    m_opener.open(QFileInfo(*outcome.savedPath).absolutePath());
}

QCoro::Task<> DeviceAiVoiceAudioExporter::cancel()
{
    // Raised before the host is asked, so a merge whose answer arrives in the meantime already
    // sees it.
    m_cancelled = true;
    const MethodChannel channel(m_messenger, kChannelName);
    co_await channel.invokeMethod("cancelExport"); // a missing handler or a failure changes nothing
}

std::unique_ptr<AiVoiceAudioExporter> createVoiceAudioExporter(
    BinaryMessenger appEnd, Clock &clock, GalleryExportService &downloads, FileOpener &opener)
{
    // An empty default folder is accepted here and shows only later, when prepareExportsFolder
    // throws.
    return std::make_unique<DeviceAiVoiceAudioExporter>(
        std::move(appEnd), clock, downloads, opener, DeviceAiVoiceAudioExporter::defaultExportsFolder());
}
