/*
 * Lets the user pick chat attachments through the file dialogs and checks them before their
 * content is used. Images are read whole into memory on a worker thread, while a media file is
 * judged by its extension and handed to prepareChatMedia, which copies and measures it. A
 * cancelled dialog gives an empty result; a refused file gives a UserError.
 */
#include "app/services/ai_hub/ai_chat_attachment_service.h"

#include "app/platform/files/file_dialogs.h"
#include "app/services/ai_hub/ai_chat_attachment_texts.h"
#include "app/utils/errors/user_error.h"
#include "engine/thread_hand_off.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// Applied by the dialog alone; pickImages does not check the extensions again.
const FileDialogFilter kImageFilter {
    u"Суреттер"_s, {u"*.jpg"_s, u"*.jpeg"_s, u"*.png"_s, u"*.webp"_s, u"*.gif"_s, u"*.bmp"_s, u"*.heic"_s}};

} // namespace

AiChatAttachmentService::AiChatAttachmentService(FileDialogs &dialogs, QWidget *parent, MediaDurationProbe probe)
    : m_dialogs(dialogs)
    , m_parent(parent)
    , m_probe(std::move(probe))
{
}

// Entries are lower case and without a dot, because pickMediaFile compares them with an extension
// prepared that way.
const QStringList &AiChatAttachmentService::videoExtensions()
{
    static const QStringList list {
        u"mp4"_s, u"mov"_s, u"m4v"_s, u"mkv"_s, u"webm"_s, u"avi"_s, u"3gp"_s, u"mpeg"_s, u"mpg"_s};
    return list;
}

const QStringList &AiChatAttachmentService::audioExtensions()
{
    static const QStringList list {u"wav"_s, u"m4a"_s, u"mp3"_s, u"aac"_s, u"aiff"_s, u"aif"_s, u"caf"_s, u"flac"_s,
        u"ogg"_s, u"opus"_s, u"wma"_s, u"amr"_s};
    return list;
}

QCoro::Task<QList<AiChatPickedImage>> AiChatAttachmentService::pickImages(int maxCount)
{
    if (maxCount < 1)
        co_return QList<AiChatPickedImage> {};
    QCoro::Task<QStringList> opening = m_dialogs.openFiles(m_parent, OpenFileRequest {{}, {kImageFilter}, {}});
    const QStringList paths = co_await std::move(opening);
    // Surplus picks are dropped without an error: of 7 files with maxCount 4, the first 4 remain,
    // and only those are checked for size.
    const QStringList chosen = paths.mid(0, maxCount);
    QCoro::Task<QList<AiChatPickedImage>> reading = threadHandOff::run([chosen] {
        // Sizes first: a mislabelled huge file is never read into memory.
        for (const QString &path : chosen) {
            // The limit is 50 * 1024 * 1024 = 52,428,800 bytes; a file of exactly that size still
            // passes.
            const QFileInfo file(path);
            if (file.size() > kMaxImageBytes)
                throw UserError(file.fileName() + AiChatAttachmentTexts::imageTooLarge);
        }
        QList<AiChatPickedImage> images;
        for (const QString &path : chosen) {
            QFile file(path);
            // A file that cannot be opened stays in the list with empty bytes, so the result has
            // one entry for each chosen path.
            const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            images.append({QFileInfo(path).fileName(), path, bytes});
        }
        return images;
    });
    QList<AiChatPickedImage> images = co_await std::move(reading);
    co_return images;
}

QCoro::Task<std::shared_ptr<AiChatMediaAttachment>> AiChatAttachmentService::pickMediaFile(bool videoOnly)
{
    QCoro::Task<std::optional<QString>> opening = m_dialogs.openFile(m_parent, OpenFileRequest {});
    const std::optional<QString> picked = co_await std::move(opening);
    if (!picked)
        co_return std::shared_ptr<AiChatMediaAttachment>();
    const QString name = QFileInfo(*picked).fileName();
    // A name without a dot has no extension and is refused, even one such as "mp3".
    const qsizetype dot = name.lastIndexOf(u'.');
    // Only the part after the last dot counts: "Clip.old.MP4" gives "mp4", and "clip." gives an
    // empty extension, which is refused.
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    const bool video = videoExtensions().contains(extension);
    // With videoOnly an "mp3" is refused; without it, either list will do.
    if (!video && (videoOnly || !audioExtensions().contains(extension)))
        throw UserError(AiChatAttachmentTexts::notMedia);
    if (picked->trimmed().isEmpty())
        throw UserError(AiChatAttachmentTexts::fileNotOpened);
    QCoro::Task<std::shared_ptr<AiChatMediaAttachment>> preparing
        = prepareChatMedia(*picked, name, videoOnly || video, m_probe);
    std::shared_ptr<AiChatMediaAttachment> attachment = co_await std::move(preparing);
    co_return attachment;
}
