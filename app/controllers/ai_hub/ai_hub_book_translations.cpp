/*
 * Runs the book translation sheet: it loads topics and jobs, searches books, starts translations
 * and polls while a job runs. Jobs are matched by a text key built from their id, book or title,
 * and that key also serves the notices and the tracking in m_unlisted. A job refresh merges the
 * answer into the shown jobs, announces finished ones, feeds m_unlisted, writes the state and then
 * decides on the timer, whose ticks start further silent refreshes. Starting a translation puts
 * the new job on top at once and then goes through the same refresh. Results and error messages
 * reach the sheet through the hub's state.
 */
#include "app/controllers/ai_hub/ai_hub_book_translations.h"

#include "app/controllers/ai_hub/ai_book_texts.h"
#include "app/controllers/ai_hub/ai_hub_controller.h"
#include "app/services/ai_hub/ai_book_translation_service.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/utils/async/clock.h"

#include <QMap>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A missing text and a blank one both come out empty, so callers need a single test.
QString trimmedLower(const std::optional<QString> &text)
{
    return text.value_or(QString()).trimmed().toLower();
}

// Accepts several words for success in any case, so "Done" counts. The text is not trimmed.
bool isFinishedStatus(const QString &status)
{
    const QString lower = status.toLower();
    return lower == u"completed"_s || lower == u"done"_s || lower == u"success"_s || lower == u"published"_s;
}

// The translated title comes first, then the source title. A blank title is skipped like a missing
// one, so the notice does not end without a name.
QString finishedJobName(const AiBookTranslationJob &job)
{
    for (const std::optional<QString> &name : {job.translatedTitle, job.sourceTitle}) {
        const QString text = name.value_or(QString()).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return AiBookTexts::defaultJobName;
}

} // namespace

AiHubBookTranslations::AiHubBookTranslations(AiHubController &hub)
    : m_hub(hub)
    , m_unlisted(
          hub.clock(), std::chrono::duration_cast<std::chrono::milliseconds>(AiHubController::kUnlistedJobPollLimit))
{
}

// Takes the most specific identity a job has. The prefixes keep the sources apart: id "42" gives
// "job:42" and book "42" gives "book:42". Case and outer spaces do not matter. A job with an id
// keeps its key when its book or title is filled in later.
std::optional<QString> AiHubBookTranslations::bookJobKey(const AiBookTranslationJob &job)
{
    if (const QString id = trimmedLower(job.id); !id.isEmpty())
        return u"job:"_s + id;
    if (const QString book = trimmedLower(job.translatedBookId); !book.isEmpty())
        return u"book:"_s + book;
    if (const QString title = trimmedLower(job.translatedTitle ? job.translatedTitle : job.sourceTitle);
        !title.isEmpty())
        return u"title:"_s + title;
    // Such a job cannot be recognised again, and callers have to handle it.
    return std::nullopt;
}

QList<AiBookTranslationJob> AiHubBookTranslations::mergeBookJobs(const QList<AiBookTranslationJob> &fetched) const
{
    // An empty answer says nothing about the jobs shown, and a job the server stops listing stays.
    if (fetched.isEmpty())
        return m_hub.state().bookJobs;
    // QHash has no order of its own, so the keys are also kept as first seen. That gives the
    // stable sort a fixed starting order.
    QStringList order;
    QHash<QString, AiBookTranslationJob> byKey;
    // The shown jobs come first so that fetched ones overwrite them: shown job:1 running with
    // fetched job:2 and job:1 completed gives job:1 completed, job:2 before sorting.
    for (const QList<AiBookTranslationJob> *list : {&m_hub.state().bookJobs, &fetched}) {
        for (const AiBookTranslationJob &job : *list) {
            const std::optional<QString> key = bookJobKey(job);
            // A job without a key is left out of a merge, even if it was shown until now.
            if (!key)
                continue;
            if (!byKey.contains(*key))
                order.append(*key);
            byKey.insert(*key, job);
        }
    }
    QList<AiBookTranslationJob> merged;
    for (const QString &key : order)
        merged.append(byKey.value(key));
    // Newest first by update time, else creation time. If either job has no time, the pair goes by
    // source title, ascending.
    std::stable_sort(merged.begin(), merged.end(), [](const AiBookTranslationJob &a, const AiBookTranslationJob &b) {
        const std::optional<QDateTime> left = a.updatedAt ? a.updatedAt : a.createdAt;
        const std::optional<QDateTime> right = b.updatedAt ? b.updatedAt : b.createdAt;
        if (left && right)
            return *left > *right;
        return a.sourceTitle.value_or(QString()) < b.sourceTitle.value_or(QString());
    });
    return merged;
}

// Looks at the status alone, so it can be true after m_unlisted has let the poll stop.
bool AiHubBookTranslations::hasRunningBookJobs() const
{
    return std::ranges::any_of(m_hub.state().bookJobs, [](const AiBookTranslationJob &job) { return job.isRunning(); });
}

void AiHubBookTranslations::syncCompletedBookNotifications(const QList<AiBookTranslationJob> &jobs)
{
    if (m_hub.isDisposed())
        return;
    for (const AiBookTranslationJob &job : jobs) {
        const std::optional<QString> key = bookJobKey(job);
        // Without a key the notice could not be remembered and would come back with each refresh.
        if (!key || !isFinishedStatus(job.status) || m_hub.state().notifiedBookJobIds.contains(*key))
            continue;
        // Remembered before the notice is shown, so the next poll passes over this job.
        m_hub.bookkeeping().notifiedBookJobIds.insert(*key);
        m_hub.showNotice(AiBookTexts::finishedPrefix + finishedJobName(job));
    }
}

void AiHubBookTranslations::syncBookJobsPolling()
{
    if (m_hub.isDisposed())
        return;
    const bool worthIt = std::ranges::any_of(m_hub.state().bookJobs, [this](const AiBookTranslationJob &job) {
        // m_unlisted works by key, so a running job without one counts as worth polling for as
        // long as it is shown.
        const std::optional<QString> key = bookJobKey(job);
        return job.isRunning() && (!key || m_unlisted.worthPolling(*key));
    });
    if (worthIt) {
        // Keeps the present timer and its rhythm; this method runs at the end of each job refresh.
        if (!m_poll.isActive()) {
            // Ticks do not wait for an earlier refresh; the poll goes on while the sheet is closed.
            m_poll = m_hub.clock().periodic(
                std::chrono::duration_cast<std::chrono::milliseconds>(AiHubController::kBookJobsPollInterval),
                [this] { GlobalErrorHandler::startGuarded(refreshBookJobs(true)); });
        }
    } else {
        m_poll.cancel();
    }
    m_hub.bookkeeping().bookJobsPolling = m_poll.isActive();
}

QCoro::Task<> AiHubBookTranslations::refreshBookWorkflowData(bool silent)
{
    if (!m_hub.canManageBookTranslations())
        co_return;
    // A QCoro task starts when it is called, so both requests are under way before the first
    // await. Each handles its own failure, and nothing after the awaits touches the hub.
    QCoro::Task<> topics = refreshBookTopics(silent);
    QCoro::Task<> jobs = refreshBookJobs(silent);
    co_await std::move(topics);
    co_await std::move(jobs);
}

// Keeps the user's choice across a reload by matching the id, and takes the fresh copy of that
// topic. If it is gone, the first topic is chosen; an empty answer leaves none.
QCoro::Task<> AiHubBookTranslations::refreshBookTopics(bool silent)
{
    if (m_hub.isDisposed() || !m_hub.canManageBookTranslations() || !m_hub.services()->books)
        co_return;
    QPointer<AiHubController> self = &m_hub;
    const std::shared_ptr<AiHubServices> services = m_hub.services();
    try {
        QCoro::Task<QList<AiBookTranslationTopic>> fetching = services->books->fetchTopics();
        const QList<AiBookTranslationTopic> topics = co_await std::move(fetching);
        if (!self || m_hub.isDisposed())
            co_return;
        m_hub.updateState([&](AiHubState &state) {
            // Copied before the reset below, which would otherwise erase the id to look for.
            const std::optional<AiBookTranslationTopic> previous = state.selectedBookTopic;
            state.bookTopics = topics;
            state.selectedBookTopic.reset();
            for (const AiBookTranslationTopic &topic : topics) {
                if (previous && topic.id == previous->id) {
                    state.selectedBookTopic = topic;
                    break;
                }
            }
            if (!state.selectedBookTopic && !topics.isEmpty())
                state.selectedBookTopic = topics.first();
        });
    } catch (...) {
        // A silent failure keeps the old topics and shows nothing. Otherwise the message goes to
        // the same field as job errors.
        if (!self || m_hub.isDisposed() || silent)
            co_return;
        const QString message = AiHubController::formatError(std::current_exception(), AiBookTexts::topicsFailed);
        m_hub.updateState([&](AiHubState &state) { state.bookJobsError = message; });
    }
}

QCoro::Task<> AiHubBookTranslations::refreshBookJobs(bool silent)
{
    if (m_hub.isDisposed() || !m_hub.canManageBookTranslations() || !m_hub.services()->books)
        co_return;
    QPointer<AiHubController> self = &m_hub;
    const std::shared_ptr<AiHubServices> services = m_hub.services();
    // A silent refresh shows no loading sign and leaves an earlier error in place until an answer
    // arrives.
    if (!silent) {
        m_hub.updateState([](AiHubState &state) {
            state.loadingBookJobs = true;
            state.bookJobsError.reset();
        });
    }
    try {
        QCoro::Task<QList<AiBookTranslationJob>> fetching = services->books->fetchJobs();
        const QList<AiBookTranslationJob> fetched = co_await std::move(fetching);
        if (!self || m_hub.isDisposed())
            co_return;
        // Reads the shown jobs from the state, so it comes before the update that replaces them.
        const QList<AiBookTranslationJob> merged = mergeBookJobs(fetched);
        syncCompletedBookNotifications(merged);
        // Built from the answer alone, while `running` comes from the merged list. The difference
        // is the running jobs the server no longer names.
        QSet<QString> listed;
        for (const AiBookTranslationJob &job : fetched)
            if (const std::optional<QString> key = bookJobKey(job))
                listed.insert(*key);
        QStringList running;
        for (const AiBookTranslationJob &job : merged)
            if (const std::optional<QString> key = bookJobKey(job); key && job.isRunning())
                running.append(*key);
        m_unlisted.note(running, listed);
        m_hub.updateState([&](AiHubState &state) {
            state.bookJobs = merged;
            // Cleared by silent refreshes too, so a successful poll removes an old error.
            state.bookJobsError.reset();
            state.loadingBookJobs = false;
        });
    } catch (...) {
        if (!self || m_hub.isDisposed())
            co_return;
        const QString message = AiHubController::formatError(std::current_exception(), AiBookTexts::jobsFailed);
        m_hub.updateState([&](AiHubState &state) {
            // Lowered on every failure, silent or not; only the message depends on `silent`.
            state.loadingBookJobs = false;
            if (!silent)
                state.bookJobsError = message;
        });
    }
    // Reached after success and failure alike, so one failed request does not end the poll while a
    // shown job runs.
    syncBookJobsPolling();
}

void AiHubBookTranslations::setBookInputs(QString search, QString request, QString instructions)
{
    m_hub.updateState([&](AiHubState &state) {
        state.bookSearchInput = std::move(search);
        state.bookRequestInput = std::move(request);
        state.bookInstructionsInput = std::move(instructions);
    });
}

// An empty result withdraws the choice; a translation then needs a typed request.
void AiHubBookTranslations::chooseBookResult(const std::optional<AiBookSearchResult> &result)
{
    m_hub.updateState([&](AiHubState &state) { state.selectedBookResult = result; });
}

void AiHubBookTranslations::chooseBookTopic(const AiBookTranslationTopic &topic)
{
    m_hub.updateState([&](AiHubState &state) { state.selectedBookTopic = topic; });
}

void AiHubBookTranslations::clearBookForm()
{
    // The chosen topic, the jobs and their message stay.
    m_hub.updateState([](AiHubState &state) {
        state.bookSearchInput.clear();
        state.bookRequestInput.clear();
        state.bookInstructionsInput.clear();
        state.bookSearchResults.clear();
        state.selectedBookResult.reset();
        state.bookSearchError.reset();
    });
}

QCoro::Task<> AiHubBookTranslations::searchBooks()
{
    if (m_hub.isDisposed() || !m_hub.services()->books)
        co_return;
    const QString query = m_hub.state().bookSearchInput.trimmed();
    // A blank query sends no request and leaves the earlier results and choice as they are.
    if (query.isEmpty()) {
        m_hub.updateState([](AiHubState &state) { state.bookSearchError = AiBookTexts::emptySearch; });
        co_return;
    }
    m_hub.updateState([](AiHubState &state) {
        state.searchingBooks = true;
        state.bookSearchError.reset();
    });
    QPointer<AiHubController> self = &m_hub;
    const std::shared_ptr<AiHubServices> services = m_hub.services();
    try {
        QCoro::Task<QList<AiBookSearchResult>> searching = services->books->searchBooks(query);
        const QList<AiBookSearchResult> results = co_await std::move(searching);
        if (!self || m_hub.isDisposed())
            co_return;
        m_hub.updateState([&](AiHubState &state) {
            state.bookSearchResults = results;
            state.searchingBooks = false;
            if (results.isEmpty()) {
                // The old choice is no longer among the results, so it must not be used for a
                // translation.
                state.selectedBookResult.reset();
                state.bookSearchError = AiBookTexts::noMatch;
                return;
            }
            const std::optional<AiBookSearchResult> previous = state.selectedBookResult;
            // The first hit is the default. The loop restores the earlier choice when its id is
            // found again, in its fresh copy.
            state.selectedBookResult = results.first();
            for (const AiBookSearchResult &result : results) {
                if (previous && result.id == previous->id) {
                    state.selectedBookResult = result;
                    break;
                }
            }
        });
    } catch (...) {
        if (!self || m_hub.isDisposed())
            co_return;
        const QString message = AiHubController::formatError(std::current_exception(), AiBookTexts::searchFailed);
        // Earlier results and the choice survive a failed search.
        m_hub.updateState([&](AiHubState &state) {
            state.bookSearchError = message;
            state.searchingBooks = false;
        });
    }
}

// Checks permission, then the length of the instructions, then that a book is chosen or a request
// typed. Each refusal sets bookJobsError and sends nothing.
QCoro::Task<> AiHubBookTranslations::startBookTranslation()
{
    if (m_hub.isDisposed() || !m_hub.services()->books)
        co_return;
    if (!m_hub.canManageBookTranslations()) {
        m_hub.updateState([](AiHubState &state) { state.bookJobsError = AiBookTexts::notAllowed; });
        co_return;
    }
    const AiHubState &now = m_hub.state();
    const std::optional<qint64> limit = now.capability ? now.capability->limits.textMaxCharacters : std::nullopt;
    // Without a limit any length passes. The limit itself is allowed: with 500, a trimmed text of
    // 500 passes and 501 is refused. QString counts UTF-16 units, so an emoji takes at least two
    // in most cases.
    if (limit && now.bookInstructionsInput.trimmed().size() > *limit) {
        const QString message = AiBookTexts::instructionsTooLong.arg(*limit);
        m_hub.updateState([&](AiHubState &state) { state.bookJobsError = message; });
        co_return;
    }
    if (!now.selectedBookResult && now.bookRequestInput.trimmed().isEmpty()) {
        m_hub.updateState([](AiHubState &state) { state.bookJobsError = AiBookTexts::nothingChosen; });
        co_return;
    }
    // `now` refers to the live state, which the user can edit during the await, so the request
    // works on copies. The texts are passed on as typed, untrimmed.
    const QString manual = now.bookRequestInput;
    const QString instructions = now.bookInstructionsInput;
    const std::optional<AiBookSearchResult> book = now.selectedBookResult;
    const std::optional<AiBookTranslationTopic> topic = now.selectedBookTopic;
    m_hub.updateState([](AiHubState &state) {
        state.startingBookTranslation = true;
        state.bookJobsError.reset();
    });
    QPointer<AiHubController> self = &m_hub;
    const std::shared_ptr<AiHubServices> services = m_hub.services();
    try {
        QCoro::Task<AiBookTranslationJob> starting
            = services->books->startTranslation(manual, instructions, book, topic);
        const AiBookTranslationJob job = co_await std::move(starting);
        if (!self || m_hub.isDisposed())
            co_return;
        const std::optional<QString> key = bookJobKey(job);
        m_hub.updateState([&](AiHubState &state) {
            // The new job goes first and replaces an entry with the same key. Without a key
            // nothing can be matched, so all the others stay.
            QList<AiBookTranslationJob> jobs {job};
            for (const AiBookTranslationJob &other : state.bookJobs) {
                if (!key || bookJobKey(other) != key)
                    jobs.append(other);
            }
            state.bookJobs = jobs;
        });
        m_hub.showNotice(AiBookTexts::queued);
        // Also starts the poll if the new job is running. An empty answer keeps the job just
        // added, and a failed refresh reports its own error.
        QCoro::Task<> refreshing = refreshBookJobs(false);
        co_await std::move(refreshing);
    } catch (...) {
        if (!self || m_hub.isDisposed())
            co_return;
        const QString message = AiHubController::formatError(std::current_exception(), AiBookTexts::startFailed);
        m_hub.updateState([&](AiHubState &state) { state.bookJobsError = message; });
    }
    // Lowers the flag for success and failure in one place. The hub is checked again because the
    // refresh above suspends too.
    if (self && !m_hub.isDisposed())
        m_hub.updateState([](AiHubState &state) { state.startingBookTranslation = false; });
}
