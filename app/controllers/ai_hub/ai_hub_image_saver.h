#pragma once

#include "app/models/ai_hub/ai_assistant_text_job.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <qcoro/qcorotask.h>

class AiHubController;

// Saves the hub's finished images into Downloads: the one the user asks for, and each newly finished image job
// once, one at a time. Fetches only https addresses, takes PNG, JPEG, WebP or GIF and writes PNG.
class AiHubImageSaver {
public:
    explicit AiHubImageSaver(AiHubController &hub);

    // Downloads a finished image into Downloads; a second save waits for none and does nothing.
    QCoro::Task<> saveGeneratedImage(QString url);
    // Queues the finished jobs not saved before; each is marked first, so none is saved twice.
    void autoSaveNewlyCompletedImages(const QList<AiAssistantTextJob> &jobs);
    // Throws UserError with the failure's text; false when saving was refused.
    QCoro::Task<bool> downloadAndSaveImage(QString address, QString successMessage);
    QString buildGeneratedImageFileName(const QUrl &url) const;

private:
    // Saves the queued addresses one at a time; failures are dropped.
    QCoro::Task<> runAutoSaves();

    AiHubController &m_hub;
    QStringList m_autoSaveQueue;
    bool m_autoSaving = false;
};
