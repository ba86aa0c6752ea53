#pragma once

#include "app/controllers/ai_hub/ai_hub_unlisted_jobs.h"
#include "app/models/ai_hub/ai_assistant_text_job.h"
#include "app/utils/async/clock_timer.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class AiHubController;
class AiHubImageSaver;
struct AiHubState;

// The assistant's article, translation and image jobs as the hub shows them: the refresh and its merge, a notice
// and an automatic image save for each newly finished job, the poll while some job runs, deletion and selection.
class AiHubAssistantJobs {
public:
    AiHubAssistantJobs(AiHubController &hub, AiHubImageSaver &images);

    QCoro::Task<> refreshTranslationJobs(bool silent);
    void syncTranslationJobsPolling();
    bool hasRunningTranslationJobs() const;
    bool isPolling() const { return m_poll.isActive(); }
    void stopPolling() { m_poll.cancel(); }
    QCoro::Task<> deleteAssistantJob(AiAssistantTextJob job);
    void selectAssistantJob(const AiAssistantTextJob &job);

    // The current jobs with the active one and the fetched ones over them by id, newest first, at most ten.
    static QList<AiAssistantTextJob> mergeAssistantJobs(const QList<AiAssistantTextJob> &fetched,
        const std::optional<AiAssistantTextJob> &active, const QList<AiAssistantTextJob> &current);
    // The active job as listed, else the newest one, else the active job as it was.
    static std::optional<AiAssistantTextJob> resolveActiveAssistantJob(
        const QList<AiAssistantTextJob> &jobs, const std::optional<AiAssistantTextJob> &active);
    // A finished job clears its mode's error; a failed one sets it.
    static void applyAssistantJobResult(AiHubState &state, const std::optional<AiAssistantTextJob> &job);

private:
    void syncCompletedAssistantNotifications(
        const QList<AiAssistantTextJob> &jobs, QSet<QString> &notified, const QString &message);

    AiHubController &m_hub;
    AiHubImageSaver &m_images;
    ClockTimer m_poll;
    AiHubUnlistedJobs m_unlisted;
};
