/*
 * Merges the hub's separate state lists into one chat timeline, labels its turns with dates and
 * times, and runs the image save the user asks for. chatTurns() rebuilds the list from m_state and
 * the voice controller on each call and sorts it by creation time. Turns with no usable time count
 * as the start of 1970, and chatDate() gives them the "earlier results" label. The image save is a
 * coroutine guarded by the savingImage flag, and it checks that the controller still exists once
 * the download returns.
 */
#include "app/controllers/ai_hub/ai_hub_controller.h"

#include "app/controllers/ai_hub/ai_hub_texts.h"
#include "app/controllers/secretary/ai_voice_input_controller.h"

#include <algorithm>

using namespace Qt::StringLiterals;

QList<AiChatTurn> AiHubController::chatTurns() const
{
    QList<AiChatTurn> turns;
    for (const QList<AiAssistantTextJob> *jobs : {&m_state.articleJobs, &m_state.translationJobs, &m_state.imageJobs}) {
        for (const AiAssistantTextJob &job : *jobs) {
            AiChatTurn turn;
            turn.id = job.id;
            turn.kind = job.operationType;
            turn.job = job;
            // The prompt is looked up by job id. A job with no stored turn is still listed, with
            // empty prompt and images.
            const auto stored = m_state.promptTurnsByJobId.constFind(job.id);
            if (stored != m_state.promptTurnsByJobId.constEnd()) {
                turn.prompt = stored->prompt;
                turn.images = stored->images;
            }
            // The job's own time wins over the stored prompt's time. With neither, the turn has no
            // date and sorts at the epoch.
            turn.createdAt = job.createdAtUtc ? job.createdAtUtc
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
    if (m_state.pendingTurn)
        turns.append(*m_state.pendingTurn);
    // Local midnight of 1 January 1970 stands in for a time that is absent or invalid, so such
    // turns come before those dated later.
    const qint64 epoch = QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch();
    const auto time = [epoch](const AiChatTurn &turn) {
        return turn.createdAt && turn.createdAt->isValid() ? turn.createdAt->toMSecsSinceEpoch() : epoch;
    };
    // Equal times fall back to the id, so the order doesn't depend on which source list was read
    // first.
    std::stable_sort(turns.begin(), turns.end(), [&](const AiChatTurn &a, const AiChatTurn &b) {
        const qint64 left = time(a);
        const qint64 right = time(b);
        return left != right ? left < right : a.id < b.id;
    });
    return turns;
}

QString AiHubController::chatDate(const std::optional<QDateTime> &time, const QDateTime &now)
{
    if (!time || !time->isValid())
        return AiHubTexts::earlierResults;
    // Both sides are converted to local time before their calendar days are compared, so a turn
    // from 23:59 reads as yesterday two minutes later.
    const QDate day = time->toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    if (day == today)
        return AiHubTexts::today;
    if (day == today.addDays(-1))
        return AiHubTexts::yesterday;
    // Only the month is padded: 5 March 2024 gives "5.03.2024".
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

QCoro::Task<> AiHubController::saveGeneratedImage(QString url)
{
    if (url.isEmpty() || m_state.savingImage || m_disposed)
        co_return;
    QPointer<AiHubController> self = this;
    // Set before the download can suspend, so a second call meanwhile returns at the check above.
    updateState([](AiHubState &state) { state.savingImage = true; });
    std::exception_ptr failure;
    try {
        QCoro::Task<bool> saving = downloadAndSaveImage(url, AiHubTexts::imageSaved);
        co_await std::move(saving);
    } catch (...) {
        failure = std::current_exception();
    }
    // The controller may have been destroyed during the download, so no member is touched before
    // this check.
    if (!self)
        co_return;
    if (failure)
        showNotice(formatError(failure, AiHubTexts::imageSaveFailed), true);
    updateState([](AiHubState &state) { state.savingImage = false; });
}
