#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// One picked audio or video file, copied into a private temporary folder that the attachment owns. Whoever
// receives it calls release when done with the copy.
class AiChatMediaAttachment {
public:
    AiChatMediaAttachment(
        QString path, QString name, qint64 sizeBytes, bool isVideo, double durationSeconds, QString folder);
    ~AiChatMediaAttachment();
    AiChatMediaAttachment(const AiChatMediaAttachment &) = delete;
    AiChatMediaAttachment &operator=(const AiChatMediaAttachment &) = delete;

    const QString path;
    const QString name;
    const qint64 sizeBytes;
    const bool isVideo;
    const double durationSeconds;

    // Deletes the copy's folder on the first call; later calls do nothing.
    QCoro::Task<> release();
    bool isReleased() const { return m_released; }

private:
    QString m_folder;
    bool m_released = false;
};

// The duration of a media file in seconds; none (or a throw) when it cannot be read.
using MediaDurationProbe = std::function<QCoro::Task<std::optional<double>>(QString path)>;

// A picked audio or video file larger than this is refused before it is copied (the voice notes copy it again).
inline constexpr qint64 kMaxChatMediaBytes = 1024LL * 1024 * 1024;

// Copies the file (a path or a "file:" address) into a new private folder under the display name reduced to a safe
// base name, and measures it; the duration is 0 when the probe cannot read it or there is none. Fails with
// UserError("Таңдалған файл бос.") for an empty file and with UserError for one over kMaxChatMediaBytes; a failed
// copy fails too. Nothing is left behind on failure.
QCoro::Task<std::shared_ptr<AiChatMediaAttachment>> prepareChatMedia(
    QString path, QString displayName, bool isVideo, MediaDurationProbe probe = nullptr);
