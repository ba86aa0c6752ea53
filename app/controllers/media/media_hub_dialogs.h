#pragma once

#include "app/models/media/media_insert_result.h"

#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// A yes-or-no question with a destructive answer.
struct MediaHubConfirmation {
    QString title;
    QString text;
    QString cancelLabel;
    // Shown in red.
    QString confirmLabel;
};

// What the hub's screen shows for its controller: confirmation dialogs and short messages.
class MediaHubDialogs {
public:
    virtual ~MediaHubDialogs() = default;
    // True only when the user chose the confirming button.
    virtual QCoro::Task<bool> confirm(MediaHubConfirmation question) = 0;
    // A short message; the default duration when none is given.
    virtual void showMessage(QString text, std::optional<std::chrono::milliseconds> duration = std::nullopt) = 0;
    // The media insert dialog in its publishing form for "video" or "audio"; none when it stored nothing.
    virtual QCoro::Task<std::optional<MediaInsertResult>> insertMedia(
        QString uploadMediaType, std::function<QCoro::Task<std::optional<QString>>()> tokenResolver)
    {
        (void)uploadMediaType;
        (void)tokenResolver;
        co_return std::nullopt;
    }
};
