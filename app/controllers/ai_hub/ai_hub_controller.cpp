/*
 * Runs the hub's refresh, the composer's choices and the merged timeline over one shared state.
 * Opening starts a refresh that loads the user and then the capability, writes both in one update,
 * and only then sets the book and job lists going without waiting for them. Screens read the state
 * after each changed() signal, while labels, progress and turns are computed from it on demand.
 * Coroutines can outlive the hub, so after each wait they check that it still exists and is not
 * disposed before touching a member.
 */
#include "app/controllers/ai_hub/ai_hub_controller.h"

#include "app/controllers/ai_hub/ai_hub_texts.h"
#include "app/controllers/secretary/ai_voice_input_controller.h"
#include "app/services/account/auth_required_exception.h"
#include "app/services/account/user_service.h"
#include "app/services/ai_hub/ai_assistant_service.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/utils/async/clock.h"
#include "app/utils/errors/user_error.h"

#include <QTimeZone>
#include <algorithm>

using namespace Qt::StringLiterals;

// The clock must be set, since it is dereferenced here. The initialisers rely on the members'
// declaration order: m_deps is filled first, then m_clock and m_services take from it. The
// services are moved out, so m_deps.services is empty afterwards and m_services is the hub's only
// handle, which lets dispose() release them.
AiHubController::AiHubController(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
    , m_clock(*m_deps.clock)
    , m_services(std::move(m_deps.services))
{
}

AiHubController::~AiHubController()
{
    // Runs while the parts are still alive, as members are destroyed only after this body.
    dispose();
}

void AiHubController::start()
{
    m_voiceNotes.followVoice();
    GlobalErrorHandler::startGuarded(refreshHubData(true));
}

// Safe to call again: the destructor repeats it after an explicit call. The poll flags are written
// straight into the state because updateState refuses changes once m_disposed is set, so no
// changed() goes out for them.
void AiHubController::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_voiceNotes.stopFollowing();
    m_jobs.stopPolling();
    m_books.stopPolling();
    m_state.assistantJobsPolling = false;
    m_state.bookJobsPolling = false;
    // A pending step holds the services until it ends (they are disposed with the last holder); it finds the hub
    // disposed and changes nothing.
    m_services.reset();
}

// The change runs at once, and the revision rises before the signal, so a listener already sees
// the new number. Even a change that alters nothing counts as a revision, which is why some
// callers compare first.
void AiHubController::updateState(const std::function<void(AiHubState &)> &change)
{
    if (m_disposed)
        return;
    change(m_state);
    ++m_state.stateRevision;
    emit changed();
}

// Each mode keeps its own draft, so switching modes loses no text. A key other than the three
// named ones writes to the article draft.
void AiHubController::setChatInput(QString text)
{
    updateState([&](AiHubState &state) {
        const QString key = state.modeKey();
        if (key == u"translate"_s)
            state.translationInput = text;
        else if (key == u"image"_s)
            state.imagePrompt = text;
        else if (key == u"script"_s)
            state.scriptInput = text;
        else
            state.articleInput = text;
    });
}

void AiHubController::showNotice(const QString &text, bool isError)
{
    if (!m_disposed)
        emit notice(text, isError);
}

// Rethrows the stored exception to sort it by type; the specific types come before std::exception
// because the first matching clause wins. Anything that is not a std::exception leaves the text
// empty and gives the fallback.
QString AiHubController::formatError(const std::exception_ptr &error, const QString &fallback)
{
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const AuthRequiredException &) {
        return AiHubTexts::accessRefused;
    } catch (const UserError &failure) {
        text = failure.message();
    } catch (const std::exception &failure) {
        text = QString::fromUtf8(failure.what());
    } catch (...) {
    }
    text = text.trimmed();
    // Each prefix is tried once, in this order: "Exception: HttpException: timeout" becomes
    // "timeout", while "HttpException: Exception: timeout" keeps its inner "Exception:".
    for (const QString &prefix : {u"Exception:"_s, u"HttpException:"_s}) {
        if (text.startsWith(prefix))
            text = text.mid(prefix.size()).trimmed();
    }
    return text.isEmpty() ? fallback : text;
}

QCoro::Task<> AiHubController::refreshHubData(bool initialLoad)
{
    updateState([&](AiHubState &state) {
        if (initialLoad)
            state.loadingInitial = true;
        state.refreshingHub = true;
        state.capabilityError.reset();
    });
    // A disposed hub has no services left, and the update above did nothing.
    if (m_disposed)
        co_return;
    QPointer<AiHubController> self = this;
    // Own handle on the services: dispose() may reset m_services during any of the waits below.
    const std::shared_ptr<AiHubServices> services = m_services;
    std::optional<UserModel> user = m_state.user;
    try {
        // The local record is taken first, so if fetching the current user throws, that record is
        // already in place. When the fetch gives no user, the local record is read again, as the
        // call may have changed it.
        user = co_await services->users->loadLocalUserData();
        std::optional<UserModel> current = co_await services->users->getCurrentUser();
        if (current)
            user = std::move(current);
        else
            user = co_await services->users->loadLocalUserData();
    } catch (...) {
        // The last record taken stays.
    }
    // The pointer is tested before m_disposed, which can't be read once the hub is destroyed.
    if (!self || m_disposed)
        co_return;
    // Starts from the known capability, so a failed fetch keeps the old quotas and only adds the
    // error text.
    std::optional<AiAssistantCapability> capability = m_state.capability;
    std::optional<QString> capabilityError;
    try {
        capability = co_await services->assistant->fetchCapabilities();
    } catch (...) {
        capabilityError = formatError(std::current_exception(), AiHubTexts::capabilityFailed);
    }
    if (!self || m_disposed)
        co_return;
    updateState([&](AiHubState &state) {
        // Must be set before the check below, since canManageBookTranslations() reads the user
        // from this same state.
        state.user = user;
        state.capability = capability;
        state.targetLanguage = normalizeTargetLanguage(capability);
        if (!canManageBookTranslations() && state.textMode == AiTextMode::Books)
            state.textMode = AiTextMode::Article;
        state.loadingInitial = false;
        state.refreshingHub = false;
        state.capabilityError = capabilityError;
    });
    if (canManageBookTranslations()) {
        GlobalErrorHandler::startGuarded(refreshBookWorkflowData(true));
    } else {
        m_books.stopPolling();
        m_state.bookJobsPolling = false;
        // Guests with nothing to clear cause no extra revision or redraw signal.
        if (!m_state.bookSearchResults.isEmpty() || !m_state.bookJobs.isEmpty() || !m_state.bookTopics.isEmpty()) {
            updateState([](AiHubState &state) {
                state.bookSearchResults.clear();
                state.selectedBookResult.reset();
                state.bookJobs.clear();
                state.bookTopics.clear();
                state.selectedBookTopic.reset();
                state.bookSearchError.reset();
                state.bookJobsError.reset();
            });
        }
    }
    // Runs for guests too, and like the book refresh it is not awaited: the hub stops counting as
    // refreshing before the jobs arrive.
    GlobalErrorHandler::startGuarded(refreshTranslationJobs(true));
}

QCoro::Task<> AiHubController::openLogin()
{
    if (!m_deps.openSignIn)
        co_return;
    QPointer<AiHubController> self = this;
    const bool signedIn = co_await m_deps.openSignIn();
    if (signedIn && self && !m_disposed)
        co_await refreshHubData();
}

AiVoiceInputController *AiHubController::voice() const
{
    return m_deps.voice;
}

// Translation is a text mode inside the article section, not a section of its own. Choosing
// "image" or "script" also resets the text mode to article, and an unknown key ends up as article.
void AiHubController::chooseChatMode(const QString &key)
{
    if (!voiceIsIdle())
        return;
    updateState([&](AiHubState &state) {
        state.section = key == u"image"_s ? AiHubSection::Image
            : key == u"script"_s          ? AiHubSection::Script
                                          : AiHubSection::Article;
        // Any choice leaves the book translation mode.
        state.textMode = key == u"translate"_s ? AiTextMode::Translate : AiTextMode::Article;
    });
}

// A refresh with a capability already known does not block the composer; the old quotas serve
// until the new ones arrive.
bool AiHubController::hubBusy() const
{
    return m_state.loadingInitial || (m_state.refreshingHub && !m_state.capability);
}

void AiHubController::chooseTargetLanguage(const QString &code)
{
    if (code == m_state.targetLanguage)
        return;
    updateState([&](AiHubState &state) { state.targetLanguage = code; });
}

void AiHubController::chooseImageDimension(int px)
{
    updateState([&](AiHubState &state) { state.imageDimensionPx = px; });
}

void AiHubController::chooseScriptDirection(ScriptDirection direction)
{
    updateState([&](AiHubState &state) { state.scriptDirection = direction; });
}

void AiHubController::setScriptKazakhOnly(bool on)
{
    updateState([&](AiHubState &state) { state.scriptKazakhOnly = on; });
}

bool AiHubController::sendAllowed() const
{
    return !m_disposed && !m_state.sending && !m_state.openingAttachments && !m_state.pickingSourceImages
        && voiceIsIdle() && !hubBusy() && !chatQuotaExhausted();
}

QString AiHubController::assistantJobShortLabel(const AiAssistantTextJob &job)
{
    if (job.isArticle())
        return AiHubTexts::modeArticle;
    if (job.isImage())
        return AiHubTexts::modeImage;
    return AiHubTexts::modeTranslate;
}

// The status is compared without regard to case; an unknown one is shown as received.
QString AiHubController::describeAssistantJobStatus(const AiAssistantTextJob &job)
{
    const QString status = job.status.toLower();
    if (status == u"queued"_s)
        return AiHubTexts::jobQueued;
    if (status == u"processing"_s)
        return job.isArticle() ? AiHubTexts::jobWritingArticle
            : job.isImage()    ? AiHubTexts::jobMakingImage
                               : AiHubTexts::jobTranslating;
    if (status == u"completed"_s)
        return assistantJobShortLabel(job) + AiHubTexts::jobDone;
    if (status == u"failed"_s)
        return assistantJobShortLabel(job) + AiHubTexts::jobFailed;
    return job.status;
}

double AiHubController::assistantJobProgress(const AiAssistantTextJob &job)
{
    if (!job.isRunning())
        return 1.0;
    // Out-of-range values are clamped before the division, then the bar is kept visibly started
    // and unfinished: 0 gives 0.04, 50 gives 0.5, and both 100 and 150 give 0.96.
    return std::clamp(std::clamp(job.progress, 0, 100) / 100.0, 0.04, 0.96);
}

QList<AiAssistantTextJob> AiHubController::historyJobs() const
{
    QList<AiAssistantTextJob> jobs = m_state.articleJobs + m_state.translationJobs + m_state.imageJobs;
    const auto time
        = [](const AiAssistantTextJob &job) { return job.createdAtUtc ? job.createdAtUtc->toMSecsSinceEpoch() : 0; };
    // Stable, so jobs with equal times stay in the order article, translation, image.
    std::stable_sort(jobs.begin(), jobs.end(),
        [&](const AiAssistantTextJob &a, const AiAssistantTextJob &b) { return time(a) > time(b); });
    return jobs;
}

// Gathers the turns by source and sorts them once at the end, so the order of gathering matters
// only for turns equal in both time and id.
QList<AiChatTurn> AiHubController::chatTurns() const
{
    QList<AiChatTurn> turns;
    for (const QList<AiAssistantTextJob> *jobs : {&m_state.articleJobs, &m_state.translationJobs, &m_state.imageJobs}) {
        for (const AiAssistantTextJob &job : *jobs) {
            AiChatTurn turn;
            turn.id = job.id;
            turn.kind = job.operationType;
            turn.job = job;
            const auto stored = m_state.promptTurnsByJobId.constFind(job.id);
            if (stored != m_state.promptTurnsByJobId.constEnd()) {
                turn.prompt = stored->prompt;
                turn.images = stored->images;
            }
            // The job's own time wins; the stored prompt's time stands in for it, and without
            // either the turn stays undated and sorts as the oldest.
            turn.createdAt = job.createdAtUtc                     ? job.createdAtUtc
                : stored != m_state.promptTurnsByJobId.constEnd() ? stored->createdAt
                                                                  : std::nullopt;
            turns.append(turn);
        }
    }
    for (AiChatTurn turn : m_state.localTurns) {
        turn.kind = u"script"_s;
        turns.append(turn);
    }
    if (AiVoiceInputController *voice = m_deps.voice) {
        for (const AiVoiceNote &note : voice->notes())
            turns.append({.id = note.id, .kind = u"audio"_s, .createdAt = note.createdAt, .voiceNote = note});
        for (const AiVoiceBatchText &batch : voice->batches())
            turns.append({.id = batch.id, .kind = u"voice"_s, .createdAt = batch.createdAt, .reply = batch.text});
    }
    // Sorted by its time like the others, not pinned to the end.
    if (m_state.pendingTurn)
        turns.append(*m_state.pendingTurn);
    // Local midnight, not zero milliseconds: five hours ahead of UTC this is -18000000.
    const qint64 epoch = QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();
    const auto time = [epoch](const AiChatTurn &turn) {
        return turn.createdAt && turn.createdAt->isValid() ? turn.createdAt->toMSecsSinceEpoch() : epoch;
    };
    std::stable_sort(turns.begin(), turns.end(), [&](const AiChatTurn &a, const AiChatTurn &b) {
        const qint64 left = time(a);
        const qint64 right = time(b);
        // Ids compare as text, so at equal times "10" comes before "9".
        return left != right ? left < right : a.id < b.id;
    });
    return turns;
}

// Compares calendar days, not elapsed hours: 23:50 seen at 00:10 is already yesterday. A future
// day gets the numeric form.
QString AiHubController::chatDate(const std::optional<QDateTime> &time, const QDateTime &now)
{
    if (!time || !time->isValid())
        return AiHubTexts::earlierResults;
    const QDate day = time->toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    if (day == today)
        return AiHubTexts::today;
    if (day == today.addDays(-1))
        return AiHubTexts::yesterday;
    return QString::number(day.day()) + u"."_s + u"%1"_s.arg(day.month(), 2, 10, QChar(u'0')) + u"."_s
        + QString::number(day.year());
}

QString AiHubController::chatDate(const std::optional<QDateTime> &time) const
{
    return chatDate(time, m_clock.nowLocal());
}

QString AiHubController::chatTime(const std::optional<QDateTime> &time)
{
    if (!time || !time->isValid())
        return {};
    return time->toLocalTime().toString(u"HH:mm"_s);
}
