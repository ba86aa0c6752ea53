// The hub's assistant jobs: refresh and merge, notices, automatic saves, the poll, deletion and selection.
#include "app/controllers/ai_hub/ai_hub_controller.h"
#include "app/controllers/ai_hub/ai_hub_texts.h"
#include "app/platform/http/http_client.h"
#include "app/services/ai_hub/ai_assistant_service.h"
#include "app/services/downloads/gallery_export_service.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/utils/async/clock.h"
#include "app/utils/errors/user_error.h"
#include "engine/thread_hand_off.h"

#include <QBuffer>
#include <QImage>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The update time counts first and the creation time stands in for it; with neither there is no
// value, and newerJob then compares ids.
std::optional<QDateTime> jobTime(const AiAssistantTextJob &job)
{
    return job.updatedAtUtc ? job.updatedAtUtc : job.createdAtUtc;
}

// Newest first; a job without a time goes by id, descending.
bool newerJob(const AiAssistantTextJob &a, const AiAssistantTextJob &b)
{
    const std::optional<QDateTime> left = jobTime(a);
    const std::optional<QDateTime> right = jobTime(b);
    if (!left || !right)
        return a.id > b.id;
    return *left > *right;
}

bool hasRunning(const QList<AiAssistantTextJob> &jobs)
{
    return std::any_of(jobs.begin(), jobs.end(), [](const AiAssistantTextJob &job) { return job.isRunning(); });
}

// The bytes of a PNG, JPEG, WebP or GIF body as PNG; none for anything else.
std::optional<QByteArray> asPngBytes(const QByteArray &body)
{
    // A body with the PNG signature is returned unchanged and is not decoded here, so the original
    // file is saved byte for byte.
    static const QByteArray png("\x89PNG\r\n\x1a\n", 8);
    if (body.startsWith(png))
        return body;
    const bool jpeg = body.startsWith("\xFF\xD8\xFF");
    const bool gif = body.startsWith("GIF87a") || body.startsWith("GIF89a");
    // RIFF is a container that WAV and AVI use as well, so the "WEBP" mark at bytes 8 to 11 is
    // needed too. The size test comes first because that mark ends at byte 12.
    const bool webp = body.size() >= 12 && body.startsWith("RIFF") && body.mid(8, 4) == "WEBP";
    if (!jpeg && !gif && !webp)
        return std::nullopt;
    const QImage image = QImage::fromData(body);
    // A matching signature doesn't prove that the rest can be read. The image is null when
    // decoding fails, for instance on a truncated body or a format Qt has no plugin for.
    if (image.isNull())
        return std::nullopt;
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return std::nullopt;
    return encoded;
}

} // namespace

// The three sources are laid over each other by id, each later one replacing the earlier: shown
// jobs, then the active job, then the fetched ones. If the shown list has job 7 as queued and the
// answer has it as completed, the completed copy remains. Jobs the answer doesn't name are kept.
QList<AiAssistantTextJob> AiHubController::mergeAssistantJobs(const QList<AiAssistantTextJob> &fetched,
    const std::optional<AiAssistantTextJob> &active, const QList<AiAssistantTextJob> &current)
{
    QList<AiAssistantTextJob> merged;
    QHash<QString, qsizetype> at;
    const auto put = [&](const AiAssistantTextJob &job) {
        if (job.id.isEmpty())
            return;
        // The hash maps an id to its index in the merged list. The indexes stay right because
        // nothing is removed or reordered until every source has been added.
        if (const auto found = at.constFind(job.id); found != at.constEnd()) {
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
    // Cutting after the sort drops the oldest jobs; cutting before it would drop whichever came
    // last.
    return merged.mid(0, AiHubState::kMaxJobsPerKind);
}

// The active job is replaced by its fresh copy with the same id. If the list doesn't have it, the
// first job takes its place, which is the newest because merged lists are sorted. An empty list
// leaves the active job as it was.
std::optional<AiAssistantTextJob> AiHubController::resolveActiveAssistantJob(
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
    return jobs.first();
}

// A completed job clears the error of its own kind, and a failed one sets it, with the fixed text
// standing in for a missing or empty message. A job that is still running leaves the earlier error
// in place.
void AiHubController::applyAssistantJobResult(AiHubState &state, const std::optional<AiAssistantTextJob> &job) const
{
    if (!job)
        return;
    // The pointer aims into the state passed in, so the change lands there and not in m_state
    // directly; the callers therefore run this inside updateState.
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
        return;
    }
    if (job->isCompleted())
        error->reset();
    else if (job->isFailed())
        *error = job->error && !job->error->isEmpty() ? *job->error : fallback;
}

// One request brings articles, translations and images together, and the answer is split by kind
// before merging. Jobs of no known kind are left out of the lists.
QCoro::Task<> AiHubController::refreshTranslationJobs(bool silent)
{
    if (m_disposed)
        co_return;
    QPointer<AiHubController> self = this;
    const std::shared_ptr<AiHubServices> services = m_services;
    std::exception_ptr failure;
    QList<AiAssistantTextJob> fetched;
    try {
        fetched = co_await services->assistant->fetchJobs();
    } catch (...) {
        // The failure is kept for later, so the check for a destroyed or disposed controller
        // stands once and comes before either outcome touches a member.
        failure = std::current_exception();
    }
    if (!self || m_disposed)
        co_return;
    if (failure) {
        if (!silent)
            updateState(
                [&](AiHubState &state) { state.translationError = formatError(failure, AiHubTexts::jobsReadFailed); });
        // The poll is decided again after a failure too, because the time limit of an unlisted job
        // may have run out meanwhile.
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
    AiHubState &now = m_state;
    QSet<QString> listed;
    for (const AiAssistantTextJob &job : fetched)
        listed.insert(job.id);
    // The merges read the state after the wait, so jobs submitted or selected during the request
    // are not lost.
    articles = mergeAssistantJobs(articles, now.activeArticleJob, now.articleJobs);
    translations = mergeAssistantJobs(translations, now.activeTranslationJob, now.translationJobs);
    images = mergeAssistantJobs(images, now.activeImageJob, now.imageJobs);
    // This must be worked out before updateState fills the lists, otherwise no load would look
    // like the first. One job already present in any list or active slot is enough to make it
    // false.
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
        markDone(articles, now.notifiedArticleJobIds);
        markDone(translations, now.notifiedTranslationJobIds);
        markDone(images, now.notifiedImageJobIds);
        // Images need both marks: the first keeps the notice away, and this one keeps old pictures
        // from being saved to the gallery again.
        markDone(images, now.autoSavedImageJobIds);
    } else {
        syncCompletedAssistantNotifications(articles, now.notifiedArticleJobIds, AiHubTexts::articleReady);
        syncCompletedAssistantNotifications(translations, now.notifiedTranslationJobIds, AiHubTexts::translationReady);
        syncCompletedAssistantNotifications(images, now.notifiedImageJobIds, AiHubTexts::imageReady);
        autoSaveNewlyCompletedImages(images);
    }
    // Each active job is resolved before its result is applied, so the error shown comes from the
    // refreshed copy and not from the one held earlier.
    updateState([&](AiHubState &state) {
        state.articleJobs = articles;
        state.translationJobs = translations;
        state.imageJobs = images;
        state.activeArticleJob = resolveActiveAssistantJob(articles, state.activeArticleJob);
        state.activeTranslationJob = resolveActiveAssistantJob(translations, state.activeTranslationJob);
        state.activeImageJob = resolveActiveAssistantJob(images, state.activeImageJob);
        applyAssistantJobResult(state, state.activeArticleJob);
        applyAssistantJobResult(state, state.activeTranslationJob);
        applyAssistantJobResult(state, state.activeImageJob);
    });
    QStringList running;
    for (const QList<AiAssistantTextJob> *jobs : {&m_state.articleJobs, &m_state.translationJobs, &m_state.imageJobs})
        for (const AiAssistantTextJob &job : *jobs)
            if (job.isRunning())
                running.append(job.id);
    // An active job that is also in its list is added twice, which does no harm: noteUnlisted only
    // asks whether an id is contained.
    for (const std::optional<AiAssistantTextJob> *active :
        {&m_state.activeArticleJob, &m_state.activeTranslationJob, &m_state.activeImageJob})
        if (*active && (*active)->isRunning())
            running.append((*active)->id);
    // The table has to be current before the poll is decided on the next line, since worthPolling
    // reads it.
    noteUnlisted(m_assistantUnlistedSince, running, listed, m_clock.steadyMicros() / 1000);
    syncTranslationJobsPolling();
}

// The set is passed by reference and belongs to the state, so an id added here silences the same
// job in later refreshes. The id goes in before its notice is shown.
void AiHubController::syncCompletedAssistantNotifications(
    const QList<AiAssistantTextJob> &jobs, QSet<QString> &notified, const QString &message)
{
    if (m_disposed)
        return;
    for (const AiAssistantTextJob &job : jobs) {
        if (!job.isCompleted() || notified.contains(job.id))
            continue;
        notified.insert(job.id);
        showNotice(message);
    }
}

// Addresses go into a queue that one worker empties, so images finished together are saved one
// after another. A job without an address is still marked, but queues nothing.
void AiHubController::autoSaveNewlyCompletedImages(const QList<AiAssistantTextJob> &jobs)
{
    for (const AiAssistantTextJob &job : jobs) {
        if (!job.isCompleted() || job.id.isEmpty() || m_state.autoSavedImageJobIds.contains(job.id))
            continue;
        // Marked before the download, so neither a failure nor an overlapping refresh saves it again.
        m_state.autoSavedImageJobIds.insert(job.id);
        // The image address comes first, and the result text is used as the address only when that
        // is missing or empty.
        const QString address
            = job.imageUrl && !job.imageUrl->isEmpty() ? *job.imageUrl : job.resultText.value_or(QString());
        if (!address.trimmed().isEmpty())
            m_autoSaveQueue.append(address);
    }
    // No second worker is started while one is active, since its loop looks at the queue again
    // after every save and picks up new entries itself.
    if (!m_autoSaving && !m_autoSaveQueue.isEmpty())
        GlobalErrorHandler::startGuarded(runAutoSaves());
}

QCoro::Task<> AiHubController::runAutoSaves()
{
    QPointer<AiHubController> self = this;
    m_autoSaving = true;
    // The pointer is tested first because the controller may have gone during the wait in the
    // loop; the members after it would then be unreadable.
    while (self && !m_disposed && !m_autoSaveQueue.isEmpty()) {
        const QString address = m_autoSaveQueue.takeFirst();
        try {
            co_await downloadAndSaveImage(address, AiHubTexts::imageAutoSaved);
        } catch (...) {
            // An automatic save fails quietly; the job stays marked.
        }
    }
    if (self)
        m_autoSaving = false;
}

// Only the path is used, so a query never ends up in the name: "/a/pic.webp?x=1" gives "pic.webp".
// A last part without a dot, as in "/a/42", gives a name built from the current time.
QString AiHubController::buildGeneratedImageFileName(const QUrl &url) const
{
    const QString path = url.path();
    const QString last = path.mid(path.lastIndexOf(u'/') + 1).trimmed();
    if (!last.isEmpty() && last.contains(u'.'))
        return last;
    return u"ai_image_"_s + QString::number(m_clock.nowUtcMs()) + u".png"_s;
}

// True means the image was saved. False means that the controller went away or that permission was
// refused, which has already been shown to the user. Every other failure is thrown, so the caller
// decides whether to report it.
QCoro::Task<bool> AiHubController::downloadAndSaveImage(QString address, QString successMessage)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    // Only the server's https addresses are fetched.
    if (!url.isValid() || url.scheme() != u"https"_s || url.host().isEmpty())
        throw UserError(AiHubTexts::imageAddressInvalid);
    QPointer<AiHubController> self = this;
    GalleryExportService *downloads = m_deps.downloads;
    HttpRequest request("GET", url);
    request.timeout = std::chrono::duration_cast<std::chrono::milliseconds>(kImageDownloadTimeout);
    const HttpResponse response = co_await m_deps.imageDownloads->send(std::move(request));
    if (!self || m_disposed)
        co_return false;
    if (!response.isSuccess())
        throw UserError(AiHubTexts::imageDownloadFailed + QString::number(response.status) + u")"_s);
    if (response.body.isEmpty() || response.body.size() > kMaxImageBytes)
        throw UserError(AiHubTexts::imageEmpty);
    // The decoding is handed to threadHandOff with its own copy of the body and uses nothing of
    // the controller, so it doesn't depend on the controller's lifetime.
    QCoro::Task<std::optional<QByteArray>> converting
        = threadHandOff::run([body = response.body] { return asPngBytes(body); });
    const std::optional<QByteArray> png = co_await std::move(converting);
    if (!self || m_disposed)
        co_return false;
    if (!png)
        throw UserError(AiHubTexts::imageEmpty);
    // The extension is dropped because the bytes are PNG by now, whatever the address said:
    // "pic.webp" becomes "pic" and "a.b.jpg" becomes "a.b". The generated name always contains a
    // dot, so the cut finds one.
    QString baseName = buildGeneratedImageFileName(url);
    baseName = baseName.left(baseName.lastIndexOf(u'.'));
    // Permission is asked for only once there is an image to save, so a bad download doesn't bring
    // up the question.
    const bool permitted = co_await downloads->ensurePermission();
    if (!self || m_disposed)
        co_return false;
    if (!permitted) {
        showNotice(AiHubTexts::savePermissionRefused, true);
        co_return false;
    }
    const bool saved = co_await downloads->savePngBytes(*png, baseName);
    if (!self || m_disposed)
        co_return false;
    if (saved) {
        showNotice(downloads->saveSuccessMessage(successMessage));
        co_return true;
    }
    const std::optional<QString> why = downloads->lastError();
    throw UserError(AiHubTexts::saveFailed + (why && !why->isEmpty() ? u": "_s + *why : QString()));
}

// The table remembers when a running job was first missing from an answer. If job A is missing at
// 1000 and again at 9000, its entry stays 1000; once A is listed again or stops running, the entry
// goes and a later absence starts afresh.
void AiHubController::noteUnlisted(
    QHash<QString, qint64> &unlistedSince, const QStringList &running, const QSet<QString> &listed, qint64 nowMs)
{
    for (auto entry = unlistedSince.begin(); entry != unlistedSince.end();) {
        // Erasing returns the next entry, so the iterator moves on by itself there; advancing it
        // as well would skip one.
        if (listed.contains(entry.key()) || !running.contains(entry.key()))
            entry = unlistedSince.erase(entry);
        else
            ++entry;
    }
    for (const QString &key : running) {
        // An existing time is left alone. Overwriting it on each refresh would restart the limit
        // every time, and the poll would never give up.
        if (!listed.contains(key) && !unlistedSince.contains(key))
            unlistedSince.insert(key, nowMs);
    }
}

// A job without an entry has been listed so far and is always worth polling. One with an entry is
// worth it until the limit has passed since it was first missed.
bool AiHubController::worthPolling(const QHash<QString, qint64> &unlistedSince, const QString &key) const
{
    const auto found = unlistedSince.constFind(key);
    if (found == unlistedSince.constEnd())
        return true;
    const qint64 limitMs = std::chrono::duration_cast<std::chrono::milliseconds>(kUnlistedJobPollLimit).count();
    // The same clock and unit as for the stored times must be used here, or the difference would
    // mean nothing.
    return m_clock.steadyMicros() / 1000 - *found < limitMs;
}

// All three kinds count, not only translations, and so do jobs whose time limit for polling has
// passed.
bool AiHubController::hasRunningTranslationJobs() const
{
    const auto running = [](const std::optional<AiAssistantTextJob> &job) { return job && job->isRunning(); };
    return hasRunning(m_state.articleJobs) || hasRunning(m_state.translationJobs) || hasRunning(m_state.imageJobs)
        || running(m_state.activeArticleJob) || running(m_state.activeTranslationJob)
        || running(m_state.activeImageJob);
}

// The poll runs while at least one running job, listed or active, is still worth asking about.
// Calling this repeatedly is harmless, so every path that changes the jobs can end with it.
void AiHubController::syncTranslationJobsPolling()
{
    if (m_disposed)
        return;
    const auto polled = [this](const AiAssistantTextJob &job) {
        return job.isRunning() && worthPolling(m_assistantUnlistedSince, job.id);
    };
    bool worthIt = false;
    for (const QList<AiAssistantTextJob> *jobs : {&m_state.articleJobs, &m_state.translationJobs, &m_state.imageJobs})
        worthIt = worthIt || std::any_of(jobs->begin(), jobs->end(), polled);
    for (const std::optional<AiAssistantTextJob> *active :
        {&m_state.activeArticleJob, &m_state.activeTranslationJob, &m_state.activeImageJob})
        worthIt = worthIt || (*active && polled(**active));
    if (worthIt) {
        if (!m_poll.isActive()) {
            // Polls on whether or not the tab is shown; ticks do not wait for an earlier refresh.
            m_poll = m_clock.periodic(std::chrono::duration_cast<std::chrono::milliseconds>(kJobsPollInterval),
                [this] { GlobalErrorHandler::startGuarded(refreshTranslationJobs(true)); });
        }
    } else {
        m_poll.cancel();
    }
    m_state.assistantJobsPolling = m_poll.isActive();
}

// The job is taken by value because a coroutine outlives the call that started it, and a reference
// could dangle after the first wait. A job being processed is left alone, while a queued one may
// be deleted.
QCoro::Task<> AiHubController::deleteAssistantJob(AiAssistantTextJob job)
{
    const QString id = job.id;
    if (m_disposed || id.isEmpty() || job.status.toLower() == u"processing"_s)
        co_return;
    QPointer<AiHubController> self = this;
    const std::shared_ptr<AiHubServices> services = m_services;
    std::exception_ptr failure;
    try {
        co_await services->assistant->deleteJob(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_disposed)
        co_return;
    // The job stays in its list after a failure, and the message goes to the error field of its
    // kind.
    if (failure) {
        const QString message = formatError(failure, AiHubTexts::jobDeleteFailed);
        updateState([&](AiHubState &state) {
            if (job.isArticle())
                state.articleError = message;
            else if (job.isTranslation())
                state.translationError = message;
            else if (job.isImage())
                state.imageError = message;
        });
        co_return;
    }
    updateState([&](AiHubState &state) {
        const auto other = [&id](const AiAssistantTextJob &listed) { return listed.id == id; };
        state.articleJobs.removeIf(other);
        state.translationJobs.removeIf(other);
        state.imageJobs.removeIf(other);
        // The active slot has to be emptied as well, because mergeAssistantJobs adds the active
        // job to the list and the next refresh would bring the deleted one back.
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
    showNotice(AiHubTexts::jobDeleted);
    // The deleted job may have been the last one running, in which case this stops the poll.
    syncTranslationJobsPolling();
}

// The given copy becomes the active job of its kind, and the next refresh replaces it by id with
// the fetched one.
void AiHubController::selectAssistantJob(const AiAssistantTextJob &job)
{
    updateState([&](AiHubState &state) {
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
        // The error shown then fits the selected job: a failed one brings its message back, and a
        // completed one clears what an earlier job left.
        applyAssistantJobResult(state, job);
    });
}
