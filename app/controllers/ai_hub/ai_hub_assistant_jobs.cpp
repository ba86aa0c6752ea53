/*
 * Keeps the hub's article, translation and image jobs, with one active job for each kind, in step
 * with the job service. A refresh fetches the jobs in one call, splits them by kind, lays them
 * over what the state holds, announces newly finished ones, then writes lists, active jobs and
 * errors in one state update. It ends by feeding m_unlisted and then deciding whether the timer
 * runs; the timer in turn starts silent refreshes. After awaiting the service, the coroutines
 * check that the hub still exists and is not disposed before they touch it again.
 */
#include "app/controllers/ai_hub/ai_hub_assistant_jobs.h"

#include "app/controllers/ai_hub/ai_hub_controller.h"
#include "app/controllers/ai_hub/ai_hub_image_saver.h"
#include "app/controllers/ai_hub/ai_hub_texts.h"
#include "app/platform/http/http_client.h"
#include "app/services/ai_hub/ai_assistant_service.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/utils/async/clock.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The last update counts, else the creation; empty when the job carries neither.
std::optional<QDateTime> jobTime(const AiAssistantTextJob &job)
{
    return job.updatedAtUtc ? job.updatedAtUtc : job.createdAtUtc;
}

// Newest first; a job without a time goes by id, descending.
bool newerJob(const AiAssistantTextJob &a, const AiAssistantTextJob &b)
{
    const std::optional<QDateTime> left = jobTime(a);
    const std::optional<QDateTime> right = jobTime(b);
    // One missing time is enough to fall back to ids. They compare as strings, so "9" ranks ahead
    // of "10".
    if (!left || !right)
        return a.id > b.id;
    return *left > *right;
}

bool hasRunning(const QList<AiAssistantTextJob> &jobs)
{
    return std::any_of(jobs.begin(), jobs.end(), [](const AiAssistantTextJob &job) { return job.isRunning(); });
}

} // namespace

AiHubAssistantJobs::AiHubAssistantJobs(AiHubController &hub, AiHubImageSaver &images)
    : m_hub(hub)
    , m_images(images)
    , m_unlisted(
          hub.clock(), std::chrono::duration_cast<std::chrono::milliseconds>(AiHubController::kUnlistedJobPollLimit))
{
}

// The order of the puts decides who wins: for current [A, B], active B2 and fetched [B3, C] the
// list becomes A, B3, C before sorting. A job that the fetch leaves out stays, so a job has to be
// removed from the state itself to disappear.
QList<AiAssistantTextJob> AiHubAssistantJobs::mergeAssistantJobs(const QList<AiAssistantTextJob> &fetched,
    const std::optional<AiAssistantTextJob> &active, const QList<AiAssistantTextJob> &current)
{
    QList<AiAssistantTextJob> merged;
    QHash<QString, qsizetype> at;
    const auto put = [&](const AiAssistantTextJob &job) {
        // Without an id a job can be neither matched nor replaced later, so it is dropped.
        if (job.id.isEmpty())
            return;
        if (const auto found = at.constFind(job.id); found != at.constEnd()) {
            // The newer copy takes over the slot of the old one, which keeps the indexes in `at`
            // valid.
            merged[*found] = job;
            return;
        }
        at.insert(job.id, merged.size());
        merged.append(job);
    };
    for (const AiAssistantTextJob &job : current)
        put(job);
    if (active)
        put(*active);
    for (const AiAssistantTextJob &job : fetched)
        put(job);
    std::stable_sort(merged.begin(), merged.end(), newerJob);
    // Cut after sorting, so the oldest jobs go. A shorter list is returned whole.
    return merged.mid(0, AiHubState::kMaxJobsPerKind);
}

// Swaps the active job for its fresh copy, so its status follows the refresh. An active job that
// is not in the list, for instance cut off by the limit, gives way to the first entry.
std::optional<AiAssistantTextJob> AiHubAssistantJobs::resolveActiveAssistantJob(
    const QList<AiAssistantTextJob> &jobs, const std::optional<AiAssistantTextJob> &active)
{
    if (active && !active->id.isEmpty()) {
        for (const AiAssistantTextJob &job : jobs) {
            if (job.id == active->id)
                return job;
        }
    }
    if (jobs.isEmpty())
        return active;
    // Counts on the newest-first order that mergeAssistantJobs leaves.
    return jobs.first();
}

void AiHubAssistantJobs::applyAssistantJobResult(AiHubState &state, const std::optional<AiAssistantTextJob> &job)
{
    if (!job)
        return;
    std::optional<QString> *error = nullptr;
    QString fallback;
    if (job->isArticle()) {
        error = &state.articleError;
        fallback = AiHubTexts::articleJobFailed;
    } else if (job->isTranslation()) {
        error = &state.translationError;
        fallback = AiHubTexts::translationJobFailed;
    } else if (job->isImage()) {
        error = &state.imageError;
        fallback = AiHubTexts::imageJobFailed;
    } else {
        // Other kinds have no error slot, and `error` would still be null below.
        return;
    }
    // A job that is neither completed nor failed leaves the earlier error standing. A failed one
    // shows its own message unless that is missing or empty.
    if (job->isCompleted())
        error->reset();
    else if (job->isFailed())
        *error = job->error && !job->error->isEmpty() ? *job->error : fallback;
}

QCoro::Task<> AiHubAssistantJobs::refreshTranslationJobs(bool silent)
{
    if (m_hub.isDisposed())
        co_return;
    // m_hub is a plain reference and cannot tell that the hub was destroyed during the await; the
    // QPointer turns null then. It is tested first, so m_hub is not read after that.
    QPointer<AiHubController> self = &m_hub;
    const std::shared_ptr<AiHubServices> services = m_hub.services();
    // Holds the failure until the hub has been checked, so success and failure share one check.
    std::exception_ptr failure;
    QList<AiAssistantTextJob> fetched;
    try {
        fetched = co_await services->assistant->fetchJobs();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_hub.isDisposed())
        co_return;
    if (failure) {
        // One request serves all kinds, so its failure is shown in the translation error alone. A
        // silent refresh leaves the errors as they are.
        if (!silent)
            m_hub.updateState([&](AiHubState &state) {
                state.translationError = AiHubController::formatError(failure, AiHubTexts::jobsReadFailed);
            });
        // The state still holds the running jobs, so a failed refresh does not by itself end the
        // poll.
        syncTranslationJobsPolling();
        co_return;
    }
    QList<AiAssistantTextJob> articles, translations, images;
    for (const AiAssistantTextJob &job : fetched) {
        if (job.isArticle())
            articles.append(job);
        else if (job.isTranslation())
            translations.append(job);
        else if (job.isImage())
            images.append(job);
    }
    AiHubState &now = m_hub.bookkeeping();
    QSet<QString> listed;
    // Taken from the raw answer, before merging: the merged lists also hold jobs the server did
    // not name.
    for (const AiAssistantTextJob &job : fetched)
        listed.insert(job.id);
    articles = mergeAssistantJobs(articles, now.activeArticleJob, now.articleJobs);
    translations = mergeAssistantJobs(translations, now.activeTranslationJob, now.translationJobs);
    images = mergeAssistantJobs(images, now.activeImageJob, now.imageJobs);
    // Must be read before the state update below fills the lists. It holds again after a refresh
    // that left everything empty.
    const bool firstLoad = now.articleJobs.isEmpty() && now.translationJobs.isEmpty() && now.imageJobs.isEmpty()
        && !now.activeArticleJob && !now.activeTranslationJob && !now.activeImageJob;
    if (firstLoad) {
        // What was finished before the hub opened is neither announced nor saved.
        const auto markDone = [](const QList<AiAssistantTextJob> &jobs, QSet<QString> &ids) {
            for (const AiAssistantTextJob &job : jobs) {
                if (job.isCompleted())
                    ids.insert(job.id);
            }
        };
        // Only completed jobs are marked, so one still running now is announced once it finishes.
        markDone(articles, now.notifiedArticleJobIds);
        markDone(translations, now.notifiedTranslationJobIds);
        markDone(images, now.notifiedImageJobIds);
        // Notices and automatic saves are remembered in separate sets, so both need the mark.
        markDone(images, now.autoSavedImageJobIds);
    } else {
        syncCompletedAssistantNotifications(articles, now.notifiedArticleJobIds, AiHubTexts::articleReady);
        syncCompletedAssistantNotifications(translations, now.notifiedTranslationJobIds, AiHubTexts::translationReady);
        syncCompletedAssistantNotifications(images, now.notifiedImageJobIds, AiHubTexts::imageReady);
        m_images.autoSaveNewlyCompletedImages(images);
    }
    m_hub.updateState([&](AiHubState &state) {
        state.articleJobs = articles;
        state.translationJobs = translations;
        state.imageJobs = images;
        // Resolved first, because the errors below are taken from the job that is active after the
        // refresh.
        state.activeArticleJob = resolveActiveAssistantJob(articles, state.activeArticleJob);
        state.activeTranslationJob = resolveActiveAssistantJob(translations, state.activeTranslationJob);
        state.activeImageJob = resolveActiveAssistantJob(images, state.activeImageJob);
        applyAssistantJobResult(state, state.activeArticleJob);
        applyAssistantJobResult(state, state.activeTranslationJob);
        applyAssistantJobResult(state, state.activeImageJob);
    });
    const AiHubState &shown = m_hub.state();
    QStringList running;
    for (const QList<AiAssistantTextJob> *jobs : {&shown.articleJobs, &shown.translationJobs, &shown.imageJobs})
        for (const AiAssistantTextJob &job : *jobs)
            if (job.isRunning())
                running.append(job.id);
    // An active job need not be in its list, so it is collected on its own; an id may therefore
    // appear twice.
    for (const std::optional<AiAssistantTextJob> *active :
        {&shown.activeArticleJob, &shown.activeTranslationJob, &shown.activeImageJob})
        if (*active && (*active)->isRunning())
            running.append((*active)->id);
    // Goes before the polling decision, which asks m_unlisted about these ids.
    m_unlisted.note(running, listed);
    syncTranslationJobsPolling();
}

void AiHubAssistantJobs::syncCompletedAssistantNotifications(
    const QList<AiAssistantTextJob> &jobs, QSet<QString> &notified, const QString &message)
{
    if (m_hub.isDisposed())
        return;
    for (const AiAssistantTextJob &job : jobs) {
        if (!job.isCompleted() || notified.contains(job.id))
            continue;
        // `notified` refers to the set in the hub's state, so the id stays known to later
        // refreshes and a job gets one notice until it is deleted.
        notified.insert(job.id);
        m_hub.showNotice(message);
    }
}

// Covers all the kinds, not just translations. It ignores m_unlisted, so it can be true while the
// poll is stopped.
bool AiHubAssistantJobs::hasRunningTranslationJobs() const
{
    const auto running = [](const std::optional<AiAssistantTextJob> &job) { return job && job->isRunning(); };
    const AiHubState &state = m_hub.state();
    return hasRunning(state.articleJobs) || hasRunning(state.translationJobs) || hasRunning(state.imageJobs)
        || running(state.activeArticleJob) || running(state.activeTranslationJob) || running(state.activeImageJob);
}

// Starts or stops the timer to fit the current state and may be called at any time. One running
// job that m_unlisted still finds worth polling keeps it going.
void AiHubAssistantJobs::syncTranslationJobsPolling()
{
    if (m_hub.isDisposed())
        return;
    const auto polled
        = [this](const AiAssistantTextJob &job) { return job.isRunning() && m_unlisted.worthPolling(job.id); };
    const AiHubState &state = m_hub.state();
    bool worthIt = false;
    for (const QList<AiAssistantTextJob> *jobs : {&state.articleJobs, &state.translationJobs, &state.imageJobs})
        worthIt = worthIt || std::any_of(jobs->begin(), jobs->end(), polled);
    for (const std::optional<AiAssistantTextJob> *active :
        {&state.activeArticleJob, &state.activeTranslationJob, &state.activeImageJob})
        worthIt = worthIt || (*active && polled(**active));
    if (worthIt) {
        // A running timer is left alone; replacing it on each refresh would start its interval
        // anew.
        if (!m_poll.isActive()) {
            // Polls on whether or not the tab is shown; ticks do not wait for an earlier refresh.
            m_poll = m_hub.clock().periodic(
                std::chrono::duration_cast<std::chrono::milliseconds>(AiHubController::kJobsPollInterval),
                [this] { GlobalErrorHandler::startGuarded(refreshTranslationJobs(true)); });
        }
    } else {
        m_poll.cancel();
    }
    m_hub.bookkeeping().assistantJobsPolling = m_poll.isActive();
}

// Takes the job by value, so the coroutine owns its copy while it is suspended.
QCoro::Task<> AiHubAssistantJobs::deleteAssistantJob(AiAssistantTextJob job)
{
    const QString id = job.id;
    // The status is compared without regard to case: "Processing" is refused too, before any
    // request.
    if (m_hub.isDisposed() || id.isEmpty() || job.status.toLower() == u"processing"_s)
        co_return;
    QPointer<AiHubController> self = &m_hub;
    const std::shared_ptr<AiHubServices> services = m_hub.services();
    std::exception_ptr failure;
    try {
        co_await services->assistant->deleteJob(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_hub.isDisposed())
        co_return;
    if (failure) {
        const QString message = AiHubController::formatError(failure, AiHubTexts::jobDeleteFailed);
        m_hub.updateState([&](AiHubState &state) {
            if (job.isArticle())
                state.articleError = message;
            else if (job.isTranslation())
                state.translationError = message;
            else if (job.isImage())
                state.imageError = message;
        });
        co_return;
    }
    // Runs only after the service has accepted the deletion; a failure above leaves the lists
    // untouched.
    m_hub.updateState([&](AiHubState &state) {
        const auto other = [&id](const AiAssistantTextJob &listed) { return listed.id == id; };
        state.articleJobs.removeIf(other);
        state.translationJobs.removeIf(other);
        state.imageJobs.removeIf(other);
        // The active job must go as well, or the next merge would put it back into the list.
        for (std::optional<AiAssistantTextJob> *active :
            {&state.activeArticleJob, &state.activeTranslationJob, &state.activeImageJob}) {
            if (*active && (*active)->id == id)
                active->reset();
        }
        state.promptTurnsByJobId.remove(id);
        state.notifiedArticleJobIds.remove(id);
        state.notifiedTranslationJobIds.remove(id);
        state.notifiedImageJobIds.remove(id);
    });
    m_hub.showNotice(AiHubTexts::jobDeleted);
    // The deleted job may have been the last one that kept the poll alive.
    syncTranslationJobsPolling();
}

// Makes the job active without adding it to a list. A kind other than these three changes no
// field.
void AiHubAssistantJobs::selectAssistantJob(const AiAssistantTextJob &job)
{
    m_hub.updateState([&](AiHubState &state) {
        if (job.isArticle()) {
            state.textMode = AiTextMode::Article;
            state.activeArticleJob = job;
        } else if (job.isTranslation()) {
            state.textMode = AiTextMode::Translate;
            state.activeTranslationJob = job;
        } else if (job.isImage()) {
            state.section = AiHubSection::Image;
            state.activeImageJob = job;
        }
        // Shows the chosen job's own outcome in place of the error left by the one before.
        applyAssistantJobResult(state, job);
    });
}
