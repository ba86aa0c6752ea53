/*
 * Turns a picked audio or video file into an attachment that owns a private copy. prepareChatMedia
 * settles the source path and a file name, has a worker copy the file into a new temporary folder,
 * then measures the duration on the copy. The folder passes to the attachment, and release deletes
 * it with everything in it.
 */
#include "app/services/ai_hub/ai_chat_media_io.h"

#include "app/services/ai_hub/ai_chat_attachment_texts.h"
#include "app/services/downloads/gallery_export_service.h"
#include "app/utils/errors/user_error.h"
#include "engine/private_temp_dir.h"
#include "engine/thread_hand_off.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Carries the worker's result back; the folder is kept beside the path because release removes the
// whole folder.
struct Copied {
    QString folder;
    QString path;
    qint64 size = 0;
};

// Runs on a worker: the new folder and the copy in it. Removes the folder again when the copy fails or is empty.
Copied copyIntoNewFolder(const QString &source, const QString &name)
{
    // A missing file has size 0 here and passes; the copy below then fails and reports it as not
    // opened.
    if (QFileInfo(source).size() > kMaxChatMediaBytes)
        throw UserError(AiChatAttachmentTexts::mediaTooLarge);
    const QString base = privateTempDir();
    if (base.isEmpty())
        throw UserError(AiChatAttachmentTexts::fileNotOpened);
    // Qt replaces the X's with a unique ending. The object deletes the folder when it goes out of
    // scope, which cleans up after each throw below.
    QTemporaryDir made(base + u"/chat_audio_XXXXXX"_s);
    if (!made.isValid())
        throw UserError(AiChatAttachmentTexts::fileNotOpened);
    Copied copied {made.path(), made.path() + u'/' + name, 0};
    if (!QFile::copy(source, copied.path))
        throw UserError(AiChatAttachmentTexts::fileNotOpened);
    copied.size = QFileInfo(copied.path).size();
    if (copied.size <= 0)
        throw UserError(AiChatAttachmentTexts::emptyFile);
    // From here on the folder must outlive this function; the attachment takes it over.
    made.setAutoRemove(false);
    return copied;
}

} // namespace

AiChatMediaAttachment::AiChatMediaAttachment(
    QString path, QString name, qint64 sizeBytes, bool isVideo, double durationSeconds, QString folder)
    : path(std::move(path))
    , name(std::move(name))
    , sizeBytes(sizeBytes)
    , isVideo(isVideo)
    , durationSeconds(durationSeconds)
    , m_folder(std::move(folder))
{
}

// Deletes nothing on disk; that is left to release.
AiChatMediaAttachment::~AiChatMediaAttachment() = default;

// The flag is set before the await, so a second call returns at once, even while the first is
// still deleting. The worker gets its own copy of the folder path and does not touch the
// attachment.
QCoro::Task<> AiChatMediaAttachment::release()
{
    if (m_released)
        co_return;
    m_released = true;
    QCoro::Task<> removing = threadHandOff::run([folder = m_folder] {
        QDir dir(folder);
        if (dir.exists())
            dir.removeRecursively();
    });
    co_await std::move(removing);
}

QCoro::Task<std::shared_ptr<AiChatMediaAttachment>> prepareChatMedia(
    QString path, QString displayName, bool isVideo, MediaDurationProbe probe)
{
    QString source = path;
    if (source.startsWith(u"file:"_s))
        source = QUrl(source).toLocalFile();
    // fileName() drops directories, so "/a/b/song.mp3" gives "song.mp3". If nothing is left after
    // cleaning, the source's own name is tried, then "media", so the copy always has a name.
    QString name = GalleryExportService::safeBaseName(
        QFileInfo(displayName.trimmed()).fileName(), GalleryExportService::Spaces::Kept);
    if (name.isEmpty())
        name = GalleryExportService::safeBaseName(QFileInfo(source).fileName(), GalleryExportService::Spaces::Kept);
    if (name.isEmpty())
        name = u"media"_s;
    QCoro::Task<Copied> copying = threadHandOff::run([source, name] { return copyIntoNewFolder(source, name); });
    const Copied copied = co_await std::move(copying);

    double duration = 0;
    if (probe) {
        try {
            QCoro::Task<std::optional<double>> probing = probe(copied.path);
            const std::optional<double> seconds = co_await std::move(probing);
            // A missing, infinite, NaN, zero or negative value leaves the duration at 0, the same
            // as having no probe.
            if (seconds && std::isfinite(*seconds) && *seconds > 0)
                duration = *seconds;
        } catch (const std::exception &) {
            // An unreadable duration is 0; the copy is still good.
        }
    }
    co_return std::make_shared<AiChatMediaAttachment>(copied.path, name, copied.size, isVideo, duration, copied.folder);
}
