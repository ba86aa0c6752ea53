// The hub's book translation mode: topics, the merged job list with its notices and 8 s poll, the book search
// and starting a translation.
#include "app/controllers/ai_hub/ai_book_texts.h"
#include "app/controllers/ai_hub/ai_hub_controller.h"
#include "app/services/ai_hub/ai_book_translation_service.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/utils/async/clock.h"

#include <QMap>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A missing text and a blank one both come out empty, so callers need a single isEmpty test. "
// Ab12 " and "ab12" give the same result, which lets keys built from it match across differently
// written answers.
QString trimmedLower(const std::optional<QString> &text)
{
    return text.value_or(QString()).trimmed().toLower();
}

// Letter case is ignored, but spaces are not trimmed: "Done" counts as finished, " done" does not.
// Any other word, failures included, produces no finished notice.
bool isFinishedStatus(const QString &status)
{
    const QString lower = status.toLower();
    return lower == u"completed"_s || lower == u"done"_s || lower == u"success"_s || lower == u"published"_s;
}

// The translated title wins over the source title, and a title that is blank after trimming is
// passed over. A translated title of "  " with the source title "Steppe" gives "Steppe"; with
// neither, the default name is used.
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

// The key identifies one job across answers, notices and the poll's bookkeeping, using the first
// of three fields that is not blank. The prefix keeps the sources apart: job id "42" gives
// "job:42" while book id "42" gives "book:42", so they can't be taken for the same job.
std::optional<QString> AiHubController::bookJobKey(const AiBookTranslationJob &job)
{
    if (const QString id = trimmedLower(job.id); !id.isEmpty())
        return u"job:"_s + id;
    if (const QString book = trimmedLower(job.translatedBookId); !book.isEmpty())
        return u"book:"_s + book;
    if (const QString title = trimmedLower(job.translatedTitle ? job.translatedTitle : job.sourceTitle);
        !title.isEmpty())
        return u"title:"_s + title;
    // Callers must handle a job without a key: it can't be matched, so merging drops it and no
    // notice is shown for it.
    return std::nullopt;
}

// Shown jobs and fetched jobs are joined by key, and the fetched copy wins. With job:1 and job:2
// shown and job:2 and job:3 fetched, the result holds the old job:1, the new job:2 and job:3, then
// sorted by time.
QList<AiBookTranslationJob> AiHubController::mergeBookJobs(const QList<AiBookTranslationJob> &fetched) const
{
    // An empty answer says nothing about the jobs shown, and a job the server stops listing stays.
    if (fetched.isEmpty())
        return m_state.bookJobs;
    QStringList order;
    QHash<QString, AiBookTranslationJob> byKey;
    // The shown list must come first: the later insert overwrites the earlier one, so swapping the
    // two would put stale copies over fresh ones.
    for (const QList<AiBookTranslationJob> *list : {&m_state.bookJobs, &fetched}) {
        for (const AiBookTranslationJob &job : *list) {
            const std::optional<QString> key = bookJobKey(job);
            if (!key)
                continue;
            // QHash keeps no order, so the first appearance of each key is recorded separately.
            // This also keeps a key from entering the result twice.
            if (!byKey.contains(*key))
                order.append(*key);
            byKey.insert(*key, job);
        }
    }
    QList<AiBookTranslationJob> merged;
    for (const QString &key : order)
        merged.append(byKey.value(key));
    // The update time counts before the creation time, and later times come first. Jobs with equal
    // times keep the order in which they were first seen, because the sort is stable.
    std::stable_sort(merged.begin(), merged.end(), [](const AiBookTranslationJob &a, const AiBookTranslationJob &b) {
        const std::optional<QDateTime> left = a.updatedAt ? a.updatedAt : a.createdAt;
        const std::optional<QDateTime> right = b.updatedAt ? b.updatedAt : b.createdAt;
        if (left && right)
            return *left > *right;
        return a.sourceTitle.value_or(QString()) < b.sourceTitle.value_or(QString());
    });
    return merged;
}

// This counts every job that is running, even one the poll has given up on, so it can be true
// while syncBookJobsPolling has the timer stopped.
bool AiHubController::hasRunningBookJobs() const
{
    return std::ranges::any_of(m_state.bookJobs, [](const AiBookTranslationJob &job) { return job.isRunning(); });
}

// Each key is announced once. The set of announced keys lives in the state, so a finished job that
// comes back with every later refresh stays quiet.
void AiHubController::syncCompletedBookNotifications(const QList<AiBookTranslationJob> &jobs)
{
    if (m_disposed)
        return;
    for (const AiBookTranslationJob &job : jobs) {
        const std::optional<QString> key = bookJobKey(job);
        if (!key || !isFinishedStatus(job.status) || m_state.notifiedBookJobIds.contains(*key))
            continue;
        m_state.notifiedBookJobIds.insert(*key);
        showNotice(AiBookTexts::finishedPrefix + finishedJobName(job));
    }
}

// This decides from the current list whether the timer should run, and may be called at any time:
// it starts a missing timer, leaves a running one alone and cancels one that is no longer needed.
void AiHubController::syncBookJobsPolling()
{
    if (m_disposed)
        return;
    const bool worthIt = std::ranges::any_of(m_state.bookJobs, [this](const AiBookTranslationJob &job) {
        const std::optional<QString> key = bookJobKey(job);
        // A running job without a key has no entry in the table of unlisted jobs, so no time limit
        // can apply to it and it keeps the poll going.
        return job.isRunning() && (!key || worthPolling(m_bookUnlistedSince, *key));
    });
    if (worthIt) {
        // A running timer is not replaced, since each tick ends up here again through
        // refreshBookJobs and would otherwise start its own timer anew.
        if (!m_bookPoll.isActive()) {
            // Ticks do not wait for an earlier refresh; the poll goes on while the sheet is closed.
            m_bookPoll = m_clock.periodic(std::chrono::duration_cast<std::chrono::milliseconds>(kBookJobsPollInterval),
                [this] { GlobalErrorHandler::startGuarded(refreshBookJobs(true)); });
        }
    } else {
        m_bookPoll.cancel();
    }
    // The flag is read back from the timer itself, so it can't disagree with it.
    m_state.bookJobsPolling = m_bookPoll.isActive();
}

// Both tasks are created before either is awaited. A QCoro task starts running when it is called,
// so the two requests overlap instead of waiting for one another.
QCoro::Task<> AiHubController::refreshBookWorkflowData(bool silent)
{
    if (!canManageBookTranslations())
        co_return;
    QCoro::Task<> topics = refreshBookTopics(silent);
    QCoro::Task<> jobs = refreshBookJobs(silent);
    co_await std::move(topics);
    co_await std::move(jobs);
}

// The chosen topic survives a refresh if its id is still in the answer; otherwise the first topic
// is chosen, and an empty answer leaves none. A failed fetch changes neither the topics nor the
// choice.
QCoro::Task<> AiHubController::refreshBookTopics(bool silent)
{
    if (m_disposed || !canManageBookTranslations() || !m_services->books)
        co_return;
    // The controller may be destroyed while the request is pending. After each wait self is tested
    // before m_disposed, because reading a member of a destroyed object is not allowed. The copied
    // shared pointer keeps the services alive until the call returns.
    QPointer<AiHubController> self = this;
    const std::shared_ptr<AiHubServices> services = m_services;
    try {
        QCoro::Task<QList<AiBookTranslationTopic>> fetching = services->books->fetchTopics();
        const QList<AiBookTranslationTopic> topics = co_await std::move(fetching);
        if (!self || m_disposed)
            co_return;
        updateState([&](AiHubState &state) {
            // The old choice is copied before the reset and then looked up by id, so the state
            // gets the fresh copy of the topic. With topic 2 chosen, an answer of 1, 2, 3 keeps 2,
            // and an answer of 1, 3 selects 1.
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
        // A silent refresh keeps its failure to itself. A visible one reports through the same
        // message field that the jobs use.
        if (!self || m_disposed || silent)
            co_return;
        const QString message = formatError(std::current_exception(), AiBookTexts::topicsFailed);
        updateState([&](AiHubState &state) { state.bookJobsError = message; });
    }
}

// The poll calls this with silent set, which leaves out the loading mark and the failure message.
// The answer is merged, announced and checked for missing jobs before it reaches the state, and
// the poll is then decided anew.
QCoro::Task<> AiHubController::refreshBookJobs(bool silent)
{
    if (m_disposed || !canManageBookTranslations() || !m_services->books)
        co_return;
    QPointer<AiHubController> self = this;
    const std::shared_ptr<AiHubServices> services = m_services;
    if (!silent) {
        updateState([](AiHubState &state) {
            state.loadingBookJobs = true;
            state.bookJobsError.reset();
        });
    }
    try {
        QCoro::Task<QList<AiBookTranslationJob>> fetching = services->books->fetchJobs();
        const QList<AiBookTranslationJob> fetched = co_await std::move(fetching);
        if (!self || m_disposed)
            co_return;
        // The merge reads the state after the wait, so a job added while the request was under way
        // is kept.
        const QList<AiBookTranslationJob> merged = mergeBookJobs(fetched);
        syncCompletedBookNotifications(merged);
        // This set holds only the keys of the present answer, while the running list below covers
        // the merged jobs too. If job:1 and job:2 are running and the answer names only job:2,
        // job:1 is the one counted as unlisted. An empty answer makes every running job with a key
        // unlisted.
        QSet<QString> listed;
        for (const AiBookTranslationJob &job : fetched)
            if (const std::optional<QString> key = bookJobKey(job))
                listed.insert(*key);
        QStringList running;
        for (const AiBookTranslationJob &job : merged)
            if (const std::optional<QString> key = bookJobKey(job); key && job.isRunning())
                running.append(*key);
        // The time is passed in milliseconds, the unit worthPolling compares with. This must come
        // before syncBookJobsPolling, which reads the table updated here.
        noteUnlisted(m_bookUnlistedSince, running, listed, m_clock.steadyMicros() / 1000);
        updateState([&](AiHubState &state) {
            state.bookJobs = merged;
            state.bookJobsError.reset();
            state.loadingBookJobs = false;
        });
    } catch (...) {
        if (!self || m_disposed)
            co_return;
        const QString message = formatError(std::current_exception(), AiBookTexts::jobsFailed);
        updateState([&](AiHubState &state) {
            state.loadingBookJobs = false;
            if (!silent)
                state.bookJobsError = message;
        });
    }
    // Success and failure both arrive here. A failed refresh therefore doesn't end the poll by
    // itself, and a missing job's time limit can still run out while requests keep failing.
    syncBookJobsPolling();
}

// The texts are stored as typed. Trimming happens where they are tested or searched, so the fields
// don't change under the user's cursor.
void AiHubController::setBookInputs(QString search, QString request, QString instructions)
{
    updateState([&](AiHubState &state) {
        state.bookSearchInput = std::move(search);
        state.bookRequestInput = std::move(request);
        state.bookInstructionsInput = std::move(instructions);
    });
}

// Passing no result clears the choice; starting a translation then needs a typed request.
void AiHubController::chooseBookResult(const std::optional<AiBookSearchResult> &result)
{
    updateState([&](AiHubState &state) { state.selectedBookResult = result; });
}

void AiHubController::chooseBookTopic(const AiBookTranslationTopic &topic)
{
    updateState([&](AiHubState &state) { state.selectedBookTopic = topic; });
}

void AiHubController::clearBookForm()
{
    // The chosen topic, the jobs and their message stay.
    updateState([](AiHubState &state) {
        state.bookSearchInput.clear();
        state.bookRequestInput.clear();
        state.bookInstructionsInput.clear();
        state.bookSearchResults.clear();
        state.selectedBookResult.reset();
        state.bookSearchError.reset();
    });
}

// The first result is preselected unless the earlier choice is among the new results. A failed
// search leaves the earlier results and the choice as they were.
QCoro::Task<> AiHubController::searchBooks()
{
    if (m_disposed || !m_services->books)
        co_return;
    // The query is copied before the wait, so typing during the search doesn't change what is
    // searched for.
    const QString query = m_state.bookSearchInput.trimmed();
    if (query.isEmpty()) {
        updateState([](AiHubState &state) { state.bookSearchError = AiBookTexts::emptySearch; });
        co_return;
    }
    updateState([](AiHubState &state) {
        state.searchingBooks = true;
        state.bookSearchError.reset();
    });
    QPointer<AiHubController> self = this;
    const std::shared_ptr<AiHubServices> services = m_services;
    try {
        QCoro::Task<QList<AiBookSearchResult>> searching = services->books->searchBooks(query);
        const QList<AiBookSearchResult> results = co_await std::move(searching);
        if (!self || m_disposed)
            co_return;
        updateState([&](AiHubState &state) {
            state.bookSearchResults = results;
            state.searchingBooks = false;
            // An empty answer is a successful call, but it is shown through the error field, and
            // the old choice goes because it no longer belongs to the results.
            if (results.isEmpty()) {
                state.selectedBookResult.reset();
                state.bookSearchError = AiBookTexts::noMatch;
                return;
            }
            const std::optional<AiBookSearchResult> previous = state.selectedBookResult;
            state.selectedBookResult = results.first();
            for (const AiBookSearchResult &result : results) {
                if (previous && result.id == previous->id) {
                    state.selectedBookResult = result;
                    break;
                }
            }
        });
    } catch (...) {
        if (!self || m_disposed)
            co_return;
        const QString message = formatError(std::current_exception(), AiBookTexts::searchFailed);
        updateState([&](AiHubState &state) {
            state.bookSearchError = message;
            state.searchingBooks = false;
        });
    }
}

// The checks run from permission to length to choice, and each one stops with its own message
// before the starting mark is set. After that the new job is put into the list, and a refresh
// brings the server's view and starts the poll if needed.
QCoro::Task<> AiHubController::startBookTranslation()
{
    if (m_disposed || !m_services->books)
        co_return;
    if (!canManageBookTranslations()) {
        updateState([](AiHubState &state) { state.bookJobsError = AiBookTexts::notAllowed; });
        co_return;
    }
    const AiHubState &now = m_state;
    // With no capability loaded, or none that names a limit, the length check is skipped. With a
    // limit of 1000, trimmed instructions of exactly 1000 pass and 1001 are refused.
    const std::optional<qint64> limit = now.capability ? now.capability->limits.textMaxCharacters : std::nullopt;
    if (limit && now.bookInstructionsInput.trimmed().size() > *limit) {
        const QString message = AiBookTexts::instructionsTooLong.arg(*limit);
        updateState([&](AiHubState &state) { state.bookJobsError = message; });
        co_return;
    }
    if (!now.selectedBookResult && now.bookRequestInput.trimmed().isEmpty()) {
        updateState([](AiHubState &state) { state.bookJobsError = AiBookTexts::nothingChosen; });
        co_return;
    }
    // The inputs are copied because now refers to the live state, which may change while the
    // request is pending.
    const QString manual = now.bookRequestInput;
    const QString instructions = now.bookInstructionsInput;
    const std::optional<AiBookSearchResult> book = now.selectedBookResult;
    const std::optional<AiBookTranslationTopic> topic = now.selectedBookTopic;
    updateState([](AiHubState &state) {
        state.startingBookTranslation = true;
        state.bookJobsError.reset();
    });
    QPointer<AiHubController> self = this;
    const std::shared_ptr<AiHubServices> services = m_services;
    try {
        QCoro::Task<AiBookTranslationJob> starting
            = services->books->startTranslation(manual, instructions, book, topic);
        const AiBookTranslationJob job = co_await std::move(starting);
        if (!self || m_disposed)
            co_return;
        const std::optional<QString> key = bookJobKey(job);
        updateState([&](AiHubState &state) {
            // The new job goes to the top, and an older entry with the same key is left out so
            // that the job doesn't show twice. Without a key nothing can be compared, so all the
            // others stay.
            QList<AiBookTranslationJob> jobs {job};
            for (const AiBookTranslationJob &other : state.bookJobs) {
                if (!key || bookJobKey(other) != key)
                    jobs.append(other);
            }
            state.bookJobs = jobs;
        });
        showNotice(AiBookTexts::queued);
        // The refresh merges into the list just changed, so the new job stays even if the answer
        // doesn't name it yet. Fetch failures are handled inside, so they are not reported as a
        // failed start.
        QCoro::Task<> refreshing = refreshBookJobs(false);
        co_await std::move(refreshing);
    } catch (...) {
        if (!self || m_disposed)
            co_return;
        const QString message = formatError(std::current_exception(), AiBookTexts::startFailed);
        updateState([&](AiHubState &state) { state.bookJobsError = message; });
    }
    // This runs after success and failure alike, and the starting mark therefore stays on until
    // the refresh has ended too.
    if (self && !m_disposed)
        updateState([](AiHubState &state) { state.startingBookTranslation = false; });
}
