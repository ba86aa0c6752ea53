#pragma once

#include <QWidget>

// The composer's attachment choices: an image from the gallery, a video from the gallery, an audio file or a
// video file. A tap reports the row's identifier ("image", "video", "audio", "video-file").
class AiChatAttachmentSheet : public QWidget {
    Q_OBJECT

public:
    explicit AiChatAttachmentSheet(QWidget *parent = nullptr);

    static const QStringList &choices();

signals:
    void chosen(const QString &choice);
};
