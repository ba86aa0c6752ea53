/*
 * Keeps voice notes as audio files in one folder, with a JSON index beside them for the notes, the
 * batch texts and the settings. Each operation asks for the folder on the calling thread, hands
 * the file work to a worker and awaits it; the worker's lambdas capture copies and not the store
 * itself. load() builds the session through readSession, which checks types as it goes, and save()
 * is its counterpart through sessionText and writeSession. retain() does not touch the index, so a
 * note is found again after a restart only if save() has written it there.
 */
#include "app/services/secretary/ai_voice_note_store.h"

#include "app/utils/async/clock.h"
#include "app/utils/errors/format_error.h"
#include "app/utils/json/json.h"
#include "engine/application_paths.h"
#include "engine/thread_hand_off.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <filesystem>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString kVoiceStoreUnavailable = u"Дыбыс қоймасы ашылмады."_s;
const QString kVoiceFileNotKept = u"Дыбыс файлы сақталмады."_s;
const QString kVoiceHistoryVersion = u"Дыбыс тарихының нұсқасы үйлеспейді."_s;
const QString kVoiceHistoryNotSaved = u"Дыбыс тарихы сақталмады."_s;
const QString kVoiceFileNotDeleted = u"Дыбыс файлы өшірілмеді."_s;

// Shared by every store of the process, so that ids made in one microsecond still differ.
std::atomic<qint64> voiceNoteSequence {0};

// mkpath also succeeds when the folder is already there, so this can run before every write.
void ensureVoiceFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw AiVoiceNoteFileError(kVoiceStoreUnavailable, folder);
}

// Makes a path absolute and resolves "." and ".." in the text alone, so /a/b/../c becomes /a/c;
// symbolic links are not followed. retain() and deleteFile() compare paths as strings and need
// both sides in this form.
QString normalizedPath(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

[[noreturn]] void sessionTypeError(const std::string &what)
{
    throw FormatError("session.json: " + what);
}

// A missing key gives a reference to one static null, so callers cannot tell it from an explicit
// null. Any other reference points into the given object and is valid only as long as that object
// lives.
const ordered_json &sessionMember(const ordered_json &object, const char *key)
{
    static const ordered_json null;
    if (!object.is_object())
        sessionTypeError("an entry is not an object");
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

QString sessionString(const ordered_json &object, const char *key)
{
    const ordered_json &value = sessionMember(object, key);
    if (!value.is_string())
        sessionTypeError(std::string("\"") + key + "\" is not a text");
    return QString::fromStdString(value.get<std::string>());
}

QDateTime sessionTime(const ordered_json &object, const char *key)
{
    const std::optional<QDateTime> time = json::parseIsoTime(sessionString(object, key));
    if (!time)
        sessionTypeError(std::string("\"") + key + "\" is not a date");
    return *time;
}

QStringList sessionStrings(const ordered_json &object, const char *key)
{
    const ordered_json &value = sessionMember(object, key);
    if (!value.is_array())
        sessionTypeError(std::string("\"") + key + "\" is not a list");
    QStringList texts;
    for (const ordered_json &item : value) {
        if (!item.is_string())
            sessionTypeError(std::string("\"") + key + "\" holds a value that is not a text");
        texts << QString::fromStdString(item.get<std::string>());
    }
    return texts;
}

// More lenient than the other readers: a missing, null or non-boolean value counts as false and
// does not fail the load.
bool sessionFlag(const ordered_json &object, const char *key)
{
    const ordered_json &value = sessionMember(object, key);
    return value.is_boolean() && value.get<bool>();
}

// A plain name inside the folder: no folder part, no backslash, not "." or "..".
bool isBareFileName(const QString &file)
{
    return !file.contains(u'/') && !file.contains(u'\\') && file != u"." && file != u"..";
}

// Returns none for a note to drop and throws for a malformed one. The file is checked first, so an
// entry whose audio has gone is dropped even if its other members would have been rejected.
std::optional<AiVoiceNote> readNote(const ordered_json &entry, const QString &folder)
{
    const QString file = sessionString(entry, "file");
    const QString path = folder + u'/' + file;
    // An empty name passes isBareFileName, but the path then ends in a slash and names the folder,
    // which isFile() turns down.
    if (!isBareFileName(file) || !QFileInfo(path).isFile())
        return std::nullopt; // gone, or a name that could point outside the folder
    AiVoiceNote note;
    note.id = sessionString(entry, "id");
    note.path = path;
    note.name = sessionString(entry, "name");
    note.createdAt = sessionTime(entry, "createdAt");
    const ordered_json &seconds = sessionMember(entry, "seconds");
    if (!seconds.is_number())
        sessionTypeError("\"seconds\" is not a number");
    note.seconds = seconds.get<double>();
    note.fromVideo = sessionFlag(entry, "video");
    note.transcribed = sessionFlag(entry, "transcribed");
    const ordered_json &levels = sessionMember(entry, "levels");
    if (!levels.is_null()) {
        if (!levels.is_array())
            sessionTypeError("\"levels\" is not a list");
        for (const ordered_json &level : levels) {
            if (!level.is_number())
                sessionTypeError("\"levels\" holds a value that is not a number");
            note.levels << level.get<double>();
        }
    }
    return note;
}

// One wrong type fails the whole load; no partial session comes back. Batches are read as they
// stand, so a batch can still list the id of a note that readNote has dropped.
AiVoiceSession readSession(const QByteArray &bytes, const QString &folder)
{
    const std::optional<ordered_json> parsed = json::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!parsed || !parsed->is_object())
        sessionTypeError("not a JSON object");
    const ordered_json &root = *parsed;
    const ordered_json &version = sessionMember(root, "schemaVersion");
    // Compared as a double, so 1 and 1.0 both pass. A missing version reads as null and is
    // refused.
    if (!version.is_number() || version.get<double>() != 1)
        throw FormatError(kVoiceHistoryVersion.toStdString());
    AiVoiceSession session;
    const ordered_json &notes = sessionMember(root, "notes");
    if (!notes.is_array())
        sessionTypeError("\"notes\" is not a list");
    for (const ordered_json &entry : notes) {
        if (std::optional<AiVoiceNote> note = readNote(entry, folder))
            session.notes << std::move(*note);
    }
    const ordered_json &batches = sessionMember(root, "batches");
    // Batches, like the context prompt below, may be absent; the session then keeps its default
    // for them.
    if (!batches.is_null()) {
        if (!batches.is_array())
            sessionTypeError("\"batches\" is not a list");
        for (const ordered_json &entry : batches) {
            session.batches << AiVoiceBatchText {sessionString(entry, "id"), sessionStrings(entry, "notes"),
                sessionString(entry, "raw"), sessionString(entry, "text"), sessionTime(entry, "createdAt")};
        }
    }
    if (!sessionMember(root, "contextPrompt").is_null())
        session.contextPrompt = sessionString(root, "contextPrompt");
    const ordered_json &behavior = sessionMember(root, "transcribeBehavior");
    // Any other value, or none, leaves the default of AiVoiceSession in place. sessionText writes
    // "ask" for whatever is neither Now nor Later.
    if (behavior == "now")
        session.transcribeBehavior = AiVoiceTranscribeBehavior::Now;
    else if (behavior == "later")
        session.transcribeBehavior = AiVoiceTranscribeBehavior::Later;
    return session;
}

std::string sessionText(const AiVoiceSession &session)
{
    ordered_json notes = ordered_json::array();
    for (const AiVoiceNote &note : session.notes) {
        ordered_json levels = ordered_json::array();
        for (const double level : note.levels)
            levels.push_back(level);
        // Only the bare file name is stored, so the index does not depend on where the folder
        // lies: /x/notes/17-0.wav is saved as 17-0.wav, and readNote joins it to the current
        // folder.
        notes.push_back(ordered_json {{"id", note.id}, {"file", QFileInfo(note.path).fileName()}, {"name", note.name},
            {"createdAt", json::formatIsoUtc(note.createdAt)}, {"seconds", note.seconds}, {"video", note.fromVideo},
            {"transcribed", note.transcribed}, {"levels", std::move(levels)}});
    }
    ordered_json batches = ordered_json::array();
    for (const AiVoiceBatchText &batch : session.batches) {
        ordered_json ids = ordered_json::array();
        for (const QString &id : batch.notes)
            ids.push_back(id);
        batches.push_back(ordered_json {{"id", batch.id}, {"notes", std::move(ids)}, {"raw", batch.raw},
            {"text", batch.text}, {"createdAt", json::formatIsoUtc(batch.createdAt)}});
    }
    const char *behavior = session.transcribeBehavior == AiVoiceTranscribeBehavior::Now ? "now"
        : session.transcribeBehavior == AiVoiceTranscribeBehavior::Later                ? "later"
                                                                                        : "ask";
    const ordered_json root {{"schemaVersion", 1}, {"contextPrompt", session.contextPrompt},
        {"transcribeBehavior", behavior}, {"notes", std::move(notes)}, {"batches", std::move(batches)}};
    return json::compact(root);
}

// Written beside the session file, flushed to the disk and renamed over it.
void writeSession(const std::string &text, const QString &folder)
{
    ensureVoiceFolder(folder);
    const QString temporary = folder + u"/session.json.tmp"_s;
    QFile file(temporary);
    // The chain stops at the first step that fails. flush() hands Qt's buffer to the system and
    // fsync() puts it on the disk, for which the file must still be open. Without fsync() the
    // rename could reach the disk before the content, and a power cut could leave an empty session
    // file.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(text.data(), qint64(text.size())) == qint64(text.size()) && file.flush()
        && ::fsync(file.handle()) == 0;
    file.close();
    if (!written)
        throw AiVoiceNoteFileError(kVoiceHistoryNotSaved, temporary);
    std::error_code failed;
    // This rename replaces an existing target, which QFile::rename refuses to do. Both names lie
    // in the same folder, so no copy between file systems is involved.
    std::filesystem::rename(QFile::encodeName(temporary).toStdString(),
        QFile::encodeName(folder + u"/session.json"_s).toStdString(), failed);
    if (failed)
        throw AiVoiceNoteFileError(kVoiceHistoryNotSaved, temporary);
}

// The extension a copied file keeps: the source's in lower case, ".wav" when it has none.
QString keptExtension(const QString &sourcePath)
{
    // A dot in first place starts a hidden name and not an extension: "Talk.MP3" gives ".mp3",
    // "a.tar.gz" gives ".gz", while ".hidden" and "talk" give ".wav".
    const QString name = QFileInfo(sourcePath).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot <= 0 ? u".wav"_s : name.mid(dot).toLower();
}

} // namespace

LocalAiVoiceNoteStore::LocalAiVoiceNoteStore(Clock &clock, std::function<QString()> root)
    : m_clock(clock)
    , m_root(std::move(root))
{
}

QString LocalAiVoiceNoteStore::defaultRoot()
{
    const QString support = ApplicationPaths::supportDirectory();
    if (support.isEmpty())
        throw AiVoiceNoteFileError(kVoiceStoreUnavailable, QString());
    return support + u"/ai_voice_notes"_s;
}

QString LocalAiVoiceNoteStore::id() const
{
    // fetch_add returns the value before the increment, so the first two ids of a process end in
    // -0 and -1. The counter starts again with each process; the time part keeps the ids of
    // different runs apart.
    return QString::number(m_clock.nowUtcMicros()) + u'-' + QString::number(voiceNoteSequence.fetch_add(1));
}

QCoro::Task<QString> LocalAiVoiceNoteStore::recordingPath()
{
    // If the root function throws, the exception reaches whoever awaits the operation, and no file
    // work has begun.
    const QString folder = m_root();
    const QString path = folder + u'/' + id() + u".wav"_s;
    QCoro::Task<> making = threadHandOff::run([folder] { ensureVoiceFolder(folder); });
    co_await making;
    co_return path;
}

QCoro::Task<AiVoiceNote> LocalAiVoiceNoteStore::retain(
    QString sourcePath, bool fromVideo, QList<double> levels, QString name, double seconds)
{
    const QString folder = m_root();
    AiVoiceNote note {id(), {}, name, m_clock.nowUtc(), seconds, fromVideo, false, levels};
    QCoro::Task<QString> keeping = threadHandOff::run([folder, sourcePath, noteId = note.id] {
        ensureVoiceFolder(folder);
        const QFileInfo source(sourcePath);
        // An empty file is refused as well as a missing one, so a recording that captured nothing
        // does not become a note.
        if (!source.isFile() || source.size() <= 0)
            throw AiVoiceNoteFileError(kVoiceFileNotKept, QString());
        // A capture already lies in the folder; an attached file is copied in and left where it was.
        if (normalizedPath(source.absolutePath()) == normalizedPath(folder))
            return sourcePath;
        // Only a copied file is named after the note's id. A capture keeps the name from
        // recordingPath(), which drew its own id earlier, so a note's id must not be used to work
        // out its file name.
        const QString target = folder + u'/' + noteId + keptExtension(sourcePath);
        if (!QFile::copy(sourcePath, target))
            throw AiVoiceNoteFileError(kVoiceFileNotKept, target);
        return target;
    });
    note.path = co_await keeping;
    co_return note;
}

QCoro::Task<AiVoiceSession> LocalAiVoiceNoteStore::load()
{
    const QString folder = m_root();
    QCoro::Task<AiVoiceSession> reading = threadHandOff::run([folder] {
        QFile file(folder + u"/session.json"_s);
        if (!file.exists())
            return AiVoiceSession {};
        // An unreadable file is an error and not an empty session; otherwise the next save() would
        // replace a history that could merely not be opened.
        if (!file.open(QIODevice::ReadOnly))
            throw AiVoiceNoteFileError(kVoiceStoreUnavailable, file.fileName());
        return readSession(file.readAll(), folder);
    });
    AiVoiceSession session = co_await reading;
    co_return session;
}

QCoro::Task<> LocalAiVoiceNoteStore::save(AiVoiceSession session)
{
    const QString folder = m_root();
    // The text is built in the capture list, on the calling thread, so the worker gets a finished
    // string and does not share the session.
    QCoro::Task<> writing = threadHandOff::run([folder, text = sessionText(session)] { writeSession(text, folder); });
    co_await writing;
}

QCoro::Task<> LocalAiVoiceNoteStore::deleteFile(QString path)
{
    const QString folder = normalizedPath(m_root());
    QCoro::Task<> deleting = threadHandOff::run([folder, path] {
        const QString target = normalizedPath(path);
        // Both sides are normalized, so "<folder>/../x.wav" does not pass as inside. The added
        // slash keeps a neighbour such as ai_voice_notes_old from matching ai_voice_notes.
        if (!target.startsWith(folder + u'/') || !QFileInfo::exists(target))
            return; // outside the notes folder, or already gone
        if (!QFile::remove(target))
            throw AiVoiceNoteFileError(kVoiceFileNotDeleted, target);
    });
    co_await deleting;
}

std::unique_ptr<AiVoiceNoteStore> createVoiceNoteStore(Clock &clock)
{
    return std::make_unique<LocalAiVoiceNoteStore>(clock, &LocalAiVoiceNoteStore::defaultRoot);
}
