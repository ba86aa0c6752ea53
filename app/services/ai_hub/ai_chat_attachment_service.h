#pragma once

#include "app/services/ai_hub/ai_chat_media_io.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <qcoro/qcorotask.h>

class FileDialogs;
class QWidget;

// One picked image with its bytes.
struct AiChatPickedImage {
    QString name;
    QString path;
    QByteArray bytes;
};

// The chat's attachment button: reference images, or one audio or video file for a voice note, through the
// program's file dialogs.
class AiChatAttachmentService {
public:
    // dialogs and the parent window outlive the service; probe measures picked media (none: duration 0).
    explicit AiChatAttachmentService(
        FileDialogs &dialogs, QWidget *parent = nullptr, MediaDurationProbe probe = nullptr);

    // A picked image larger than this is refused before it is read (a photo is far smaller).
    static constexpr qint64 kMaxImageBytes = 50LL * 1024 * 1024;

    static const QStringList &videoExtensions();
    static const QStringList &audioExtensions();

    // At most maxCount images in the dialog's order, read on a worker; empty (the dialog not opened) below 1. Fails
    // with UserError, reading none, when one is larger than kMaxImageBytes.
    QCoro::Task<QList<AiChatPickedImage>> pickImages(int maxCount);
    // One audio or video file copied for the chat; null when the user cancels. Fails with UserError for a file of
    // another kind (any kind but video with videoOnly), one without a local path, or an empty one.
    QCoro::Task<std::shared_ptr<AiChatMediaAttachment>> pickMediaFile(bool videoOnly);
    QCoro::Task<std::shared_ptr<AiChatMediaAttachment>> pickMedia(bool videoOnly) { return pickMediaFile(videoOnly); }

private:
    FileDialogs &m_dialogs;
    QWidget *m_parent;
    MediaDurationProbe m_probe;
};
