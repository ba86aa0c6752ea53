/*
 * Derives what the chat composer shows and permits from the shared hub state, and writes the
 * user's choices back through updateState. The mode key selects which limits, counters and setting
 * labels apply, while the loaded capability supplies the numbers. Text length is counted in
 * graphemes, for the counter as well as for clipping. The job helpers turn a job's kind, status
 * and progress into labels and a bar value, and join the three job lists into one history.
 */
#include "app/controllers/ai_hub/ai_hub_controller.h"

#include "app/controllers/ai_hub/ai_hub_texts.h"
#include "app/controllers/secretary/ai_voice_input_controller.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <climits>

using namespace Qt::StringLiterals;

AiVoiceInputController *AiHubController::voice() const
{
    return m_deps.voice;
}

// Nothing changes while voice input is busy, so the mode can't switch under a recording. The key
// "translate" selects the Article section with the Translate text mode, and an unknown key falls
// back to plain Article.
void AiHubController::chooseChatMode(const QString &key)
{
    if (!voiceIdle())
        return;
    updateState([&](AiHubState &state) {
        state.section = key == u"image"_s ? AiHubSection::Image
            : key == u"script"_s         ? AiHubSection::Script
                                         : AiHubSection::Article;
        // Any choice leaves the book translation mode.
        state.textMode = key == u"translate"_s ? AiTextMode::Translate : AiTextMode::Article;
    });
}

// A refresh counts as busy only while no capability is known. Once one is loaded, later refreshes
// leave the hub usable with the old figures.
bool AiHubController::hubBusy() const
{
    return m_state.loadingInitial || (m_state.refreshingHub && !m_state.capability);
}

// The list holds 256 and the maximum, without duplicates and never above the maximum: 1024 gives
// 256 and 1024, 256 gives just 256, and 128 gives just 128.
QList<int> AiHubController::imageDimensionOptions() const
{
    const int maximum = imageMaxDimensionPx();
    QList<int> options;
    if (maximum >= 256)
        options << 256;
    if (!options.contains(maximum))
        options << maximum;
    std::sort(options.begin(), options.end());
    return options;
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

// No value means that the mode has no text limit or that the limit isn't known yet;
// charactersRemaining passes this on, and the counter then leaves out its character part.
std::optional<int> AiHubController::textMaxCharacters() const
{
    const QString key = m_state.modeKey();
    if (key != u"article"_s && key != u"translate"_s)
        return std::nullopt;
    if (!m_state.capability || !m_state.capability->limits.textMaxCharacters)
        return std::nullopt;
    // The 64-bit limit is brought into the range of int before the cast: 5000000000 becomes
    // INT_MAX and a negative limit becomes 0.
    return int(std::clamp<qint64>(*m_state.capability->limits.textMaxCharacters, 0, INT_MAX));
}

// Script mode is tested before the capability, so it shows as unlimited even while nothing is
// loaded. In the other modes a missing capability shows dots, a missing count means unlimited, and
// a negative count shows as 0.
QString AiHubController::requestsRemainingText() const
{
    const QString key = m_state.modeKey();
    if (key == u"script"_s)
        return u"∞"_s;
    if (!m_state.capability)
        return u"…"_s;
    if (m_state.capability->isUnlimited)
        return u"∞"_s;
    const std::optional<qint64> remaining = key == u"image"_s ? m_state.capability->usage.imageRemainingToday
                                                              : m_state.capability->usage.textRemainingToday;
    if (!remaining)
        return u"∞"_s;
    return QString::number(std::max<qint64>(*remaining, 0));
}

std::optional<int> AiHubController::charactersRemaining(const QString &input) const
{
    const std::optional<int> limit = textMaxCharacters();
    if (!limit)
        return std::nullopt;
    // The result stays between 0 and the limit: with a limit of 100, an input of 30 leaves 70 and
    // an input of 120 leaves 0, not -20.
    return std::clamp(*limit - graphemeCount(input), 0, *limit);
}

QString AiHubController::sendCounterLabel(const QString &input) const
{
    QString label = AiHubTexts::requestsLeft + requestsRemainingText() + u"."_s;
    if (const std::optional<int> characters = charactersRemaining(input))
        label += AiHubTexts::charactersLeft + QString::number(*characters) + u"."_s;
    return label;
}

// Only the state is judged here. The input's own length and content are not looked at, so a caller
// has to check those itself.
bool AiHubController::sendAllowed() const
{
    return !m_disposed && !m_state.sending && !m_state.openingAttachments && !m_state.pickingSourceImages
        && voiceIdle() && !hubBusy() && !chatQuotaExhausted();
}

// The article mode has no settings and gives no value, just as in settingsTitle, so label and
// title are present or absent together.
std::optional<QString> AiHubController::settingsLabel() const
{
    const QString key = m_state.modeKey();
    if (key == u"translate"_s) {
        QString label;
        for (const AiAssistantTranslationLanguage &language : translationLanguages()) {
            if (language.code == m_state.targetLanguage)
                label = language.label;
        }
        // An unknown code shows as it stands.
        return AiHubTexts::settingsTranslate + (label.isEmpty() ? m_state.targetLanguage : label);
    }
    if (key == u"image"_s)
        return AiHubTexts::settingsImage + QString::number(effectiveImageDimensionPx()) + AiHubTexts::settingsImageTail;
    if (key == u"script"_s)
        return m_state.scriptDirection == ScriptDirection::KyrToZaze ? AiHubTexts::kyrToZaze : AiHubTexts::zazeToKyr;
    return std::nullopt;
}

std::optional<QString> AiHubController::settingsTitle() const
{
    const QString key = m_state.modeKey();
    if (key == u"translate"_s)
        return AiHubTexts::titleTranslate;
    if (key == u"image"_s)
        return AiHubTexts::titleImage;
    if (key == u"script"_s)
        return AiHubTexts::titleScript;
    return std::nullopt;
}

// This counts what a reader sees as characters, not UTF-16 units: an "e" followed by a combining
// accent has size 2 but counts as 1. The finder starts at 0 and returns -1 past the end, so empty
// text gives 0.
int AiHubController::graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// The cut falls on a grapheme boundary, so a surrogate pair or a letter with its accent is never
// split. The count matches graphemeCount, and text within the limit comes back whole.
QString AiHubController::clipToGraphemes(const QString &text, int limit)
{
    if (limit <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype end;
    while ((end = finder.toNextBoundary()) != -1) {
        if (++count == limit)
            return text.left(end);
    }
    return text;
}

QString AiHubController::assistantJobShortLabel(const AiAssistantTextJob &job)
{
    if (job.isArticle())
        return AiHubTexts::modeArticle;
    if (job.isImage())
        return AiHubTexts::modeImage;
    return AiHubTexts::modeTranslate;
}

// The status is compared without regard to case, and one that isn't known here is shown as the
// server sent it.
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

// A running job never looks untouched or finished: progress 0 gives 0.04, 50 gives 0.5 and 100
// gives 0.96. A job that isn't running gives 1.0 whatever its progress says.
double AiHubController::assistantJobProgress(const AiAssistantTextJob &job)
{
    if (!job.isRunning())
        return 1.0;
    return std::clamp(std::clamp(job.progress, 0, 100) / 100.0, 0.04, 0.96);
}

// The order follows the creation time alone, newest first. A job without one counts as time 0 and
// sinks to the end, and equal times keep the order of articles, translations, images.
QList<AiAssistantTextJob> AiHubController::historyJobs() const
{
    QList<AiAssistantTextJob> jobs = m_state.articleJobs + m_state.translationJobs + m_state.imageJobs;
    const auto time = [](const AiAssistantTextJob &job) {
        return job.createdAtUtc ? job.createdAtUtc->toMSecsSinceEpoch() : 0;
    };
    std::stable_sort(jobs.begin(), jobs.end(),
        [&](const AiAssistantTextJob &a, const AiAssistantTextJob &b) { return time(a) > time(b); });
    return jobs;
}
