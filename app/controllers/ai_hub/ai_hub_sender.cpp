/*
 * Sends the current mode's input as a server job or a script conversion, and collects images and
 * media to go with it. sendChatMessage() shows the message as pendingTurn, awaits the submit
 * method of its mode and then reads that mode's error field, because the submit methods return
 * nothing. On success they have already put the new job or the converted text into the hub's
 * state. Attachments take two paths: images become sourceImages for the next image job, media
 * files go to the voice controller's queue. State changes run through the hub's updateState(), and
 * a QPointer tells after a wait whether the hub still exists.
 */
#include "app/controllers/ai_hub/ai_hub_sender.h"

#include "app/controllers/ai_hub/ai_hub_allowance.h"
#include "app/controllers/ai_hub/ai_hub_assistant_jobs.h"
#include "app/controllers/ai_hub/ai_hub_controller.h"
#include "app/controllers/ai_hub/ai_hub_texts.h"
#include "app/controllers/secretary/ai_voice_input_controller.h"
#include "app/services/ai_hub/ai_assistant_service.h"
#include "app/services/ai_hub/ai_chat_attachment_service.h"
#include "app/services/ai_hub/ai_image_service.h"
#include "app/services/ai_hub/ai_reference_image.h"
#include "app/services/cyrillic_to_zaze/kz2zaze_service.h"
#include "app/utils/async/clock.h"
#include "engine/thread_hand_off.h"

using namespace Qt::StringLiterals;

// Only a reference is kept, so the hub must outlive the calls made on this object.
AiHubSender::AiHubSender(AiHubController &hub)
    : m_hub(hub)
{
}

QCoro::Task<> AiHubSender::sendChatMessage()
{
    const AiHubState &now = m_hub.state();
    if (m_hub.isDisposed() || now.sending || !m_hub.voiceIsIdle() || now.openingAttachments || now.pickingSourceImages
        || m_hub.chatQuotaExhausted() || now.loadingInitial)
        co_return;
    // now refers to the live state, so the mode and text are copied here: both may change while
    // the submission is suspended, and the cleanup afterwards must deal with the mode that was
    // sent.
    const QString key = now.modeKey();
    const QString text = now.chatInput().trimmed();
    if (text.isEmpty())
        co_return;
    AiChatTurn turn;
    // The prefix keeps this id apart from the server's job ids in form; the microseconds tell
    // local turns from one another.
    turn.id = u"local-"_s + QString::number(m_hub.clock().nowUtcMicros());
    turn.kind = key;
    turn.prompt = text;
    turn.createdAt = m_hub.clock().nowUtc();
    if (key == u"image"_s) {
        // The preview bytes serve as pictures in the timeline and, after sending, to recognise
        // which source images went along.
        for (const AiHubSourceImage &image : now.sourceImages)
            turn.images.append(image.previewBytes);
    }
    // sending is set before any wait, so a second call returns at the guard above. pendingTurn
    // lets chatTurns() list the message at once.
    m_hub.updateState([&](AiHubState &state) {
        state.sending = true;
        state.pendingTurn = turn;
    });
    m_hub.scrollToLatestTurn();
    QPointer<AiHubController> self = &m_hub;
    // A QCoro task starts running when it is called, so the chosen method reads its input from the
    // state right here, before its first suspension.
    QCoro::Task<> submission = key == u"translate"_s ? submitTranslation()
        : key == u"image"_s                          ? submitImage()
        : key == u"script"_s                         ? submitScriptConversion()
                                                     : submitArticle();
    co_await std::move(submission);
    if (!self || m_hub.isDisposed())
        co_return;
    m_hub.updateState([&](AiHubState &state) {
        // The sent mode's own error: another mode may be shown by now.
        const std::optional<QString> error = state.errorOf(key);
        // An error leaves the input and the source images in place for another attempt.
        if (!error) {
            if (key == u"script"_s) {
                // A conversion creates no job, so the finished turn itself is kept in localTurns,
                // with the output as its reply.
                AiChatTurn done = turn;
                done.kind = u"script"_s;
                done.reply = state.scriptOutput;
                done.images.clear();
                state.localTurns.append(done);
            } else {
                // The submit method has stored the new job in its mode's active slot. Its id
                // becomes the key under which chatTurns() finds the prompt and images again.
                const std::optional<AiAssistantTextJob> &active = key == u"image"_s ? state.activeImageJob
                    : key == u"translate"_s                                         ? state.activeTranslationJob
                                                                                    : state.activeArticleJob;
                if (active)
                    state.promptTurnsByJobId.insert(active->id, turn);
            }
            // Text typed while the message was on its way stays.
            QString &input = key == u"translate"_s ? state.translationInput
                : key == u"image"_s                ? state.imagePrompt
                : key == u"script"_s               ? state.scriptInput
                                                   : state.articleInput;
            // The sent text was trimmed, so the input is trimmed for the comparison: after sending
            // "abc", an input of "abc " is cleared and "abcd" stays.
            if (input.trimmed() == text)
                input.clear();
            if (key == u"image"_s) {
                // Only the images that went with the prompt: one added meanwhile stays.
                state.sourceImages.removeIf(
                    [&turn](const AiHubSourceImage &image) { return turn.images.contains(image.previewBytes); });
            }
        }
        // Cleared after success and error alike; if sending stayed set, the guard at the top would
        // refuse the next message.
        state.pendingTurn.reset();
        state.sending = false;
    });
    m_hub.scrollToLatestTurn();
}

QCoro::Task<> AiHubSender::submitArticle()
{
    return submitTextJob(false);
}

QCoro::Task<> AiHubSender::submitTranslation()
{
    return submitTextJob(true);
}

void AiHubSender::takeStartResult(AiHubState &state, const AiAssistantTextJobStartResult &result) const
{
    // A result without a quota leaves the known capability and target language unchanged. With
    // one, the language is normalised against the new quota, as the old choice may not fit it.
    if (!result.quota)
        return;
    state.capability = result.quota;
    state.targetLanguage = m_hub.normalizeTargetLanguage(result.quota);
}

QCoro::Task<> AiHubSender::submitTextJob(bool translation)
{
    const QString text = (translation ? m_hub.state().translationInput : m_hub.state().articleInput).trimmed();
    // Writes to the error field of the kind being sent; nullopt clears it. The lambda uses m_hub,
    // so after the wait it is called only once self has been checked.
    const auto setError = [this, translation](std::optional<QString> error) {
        m_hub.updateState(
            [&](AiHubState &state) { (translation ? state.translationError : state.articleError) = error; });
    };
    if (text.isEmpty()) {
        setError(translation ? AiHubTexts::translationEmpty : AiHubTexts::articleEmpty);
        co_return;
    }
    // Characters as the composer counts and limits them: grapheme clusters, not UTF-16 units.
    if (m_hub.state().capability && m_hub.state().capability->limits.textMaxCharacters
        && AiHubAllowance::graphemeCount(text) > *m_hub.state().capability->limits.textMaxCharacters) {
        // With a limit of 100, 100 characters pass and 101 end here, before any request. If the
        // capability or its limit is unknown, the length isn't checked.
        setError(AiHubTexts::textTooLong.arg(*m_hub.state().capability->limits.textMaxCharacters));
        co_return;
    }
    // An old error must go before the start: sendChatMessage() judges success by this field, so a
    // leftover would make a started job look failed.
    setError(std::nullopt);
    QPointer<AiHubController> self = &m_hub;
    // The shared pointer keeps the services alive while the request is suspended, even if the hub
    // goes away.
    const std::shared_ptr<AiHubServices> services = m_hub.services();
    std::exception_ptr failure;
    AiAssistantTextJobStartResult result;
    try {
        if (translation)
            result = co_await services->assistant->startTranslationJob(m_hub.state().targetLanguage, text);
        else
            result = co_await services->assistant->startArticleJob(text);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_hub.isDisposed())
        co_return;
    if (failure) {
        setError(AiHubController::formatError(
            failure, translation ? AiHubTexts::translationStartFailed : AiHubTexts::articleStartFailed));
        co_return;
    }
    // The active job, the list and the quota change in one update, so listeners don't see the new
    // job with the old quota.
    m_hub.updateState([&](AiHubState &state) {
        std::optional<AiAssistantTextJob> &active = translation ? state.activeTranslationJob : state.activeArticleJob;
        QList<AiAssistantTextJob> &jobs = translation ? state.translationJobs : state.articleJobs;
        active = result.job;
        jobs = AiHubAssistantJobs::mergeAssistantJobs({result.job}, result.job, jobs);
        takeStartResult(state, result);
    });
    m_hub.showNotice(translation ? AiHubTexts::translationSent : AiHubTexts::articleSent);
    // Despite the name, this call follows the start of article, translation and image jobs alike.
    m_hub.syncTranslationJobsPolling();
}

QCoro::Task<> AiHubSender::submitImage()
{
    const QString prompt = m_hub.state().imagePrompt.trimmed();
    if (prompt.isEmpty()) {
        m_hub.updateState([](AiHubState &state) { state.imageError = AiHubTexts::imagePromptEmpty; });
        co_return;
    }
    // Cleared first for the same reason as in submitTextJob(): the field decides later whether the
    // message counts as sent.
    m_hub.updateState([](AiHubState &state) { state.imageError.reset(); });
    // The assets are copied before the request, so images added or removed during the wait don't
    // alter what is sent.
    QList<AiImageSourceAsset> assets;
    for (const AiHubSourceImage &image : m_hub.state().sourceImages)
        assets.append(image.asset);
    QPointer<AiHubController> self = &m_hub;
    const std::shared_ptr<AiHubServices> services = m_hub.services();
    std::exception_ptr failure;
    AiAssistantTextJobStartResult result;
    try {
        result = co_await services->images->startImageJob(m_hub.effectiveImageDimensionPx(), prompt, assets);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_hub.isDisposed())
        co_return;
    if (failure) {
        m_hub.updateState([&](AiHubState &state) {
            state.imageError = AiHubController::formatError(failure, AiHubTexts::imageStartFailed);
        });
        co_return;
    }
    m_hub.updateState([&](AiHubState &state) {
        state.activeImageJob = result.job;
        state.imageJobs = AiHubAssistantJobs::mergeAssistantJobs({result.job}, result.job, state.imageJobs);
        takeStartResult(state, result);
    });
    m_hub.showNotice(AiHubTexts::imageSent);
    m_hub.syncTranslationJobsPolling();
}

QCoro::Task<> AiHubSender::submitScriptConversion()
{
    // The text is converted untrimmed, so leading and trailing whitespace reaches the converter;
    // only the test for blank input trims it.
    const QString text = m_hub.state().scriptInput;
    if (text.trimmed().isEmpty()) {
        m_hub.updateState([](AiHubState &state) { state.scriptError = AiHubTexts::scriptEmpty; });
        co_return;
    }
    m_hub.updateState([](AiHubState &state) { state.scriptError.reset(); });
    QPointer<AiHubController> self = &m_hub;
    const std::shared_ptr<AiHubServices> services = m_hub.services();
    std::exception_ptr failure;
    QString output;
    try {
        if (m_hub.state().scriptDirection == ScriptDirection::KyrToZaze) {
            // A long text converts on a worker.
            const bool kazakhOnly = m_hub.state().scriptKazakhOnly;
            // The text and the flag are captured by value, so the worker reads nothing from the
            // hub's state.
            QCoro::Task<QString> converting = threadHandOff::run([text, kazakhOnly] {
                return kazakhOnly ? Kz2ZazeService::kz2zazeKazakhOnly(text) : Kz2ZazeService::kz2zaze(text);
            });
            output = co_await std::move(converting);
        } else {
            // The opposite direction goes through the services and is awaited too; an exception
            // from either branch ends up in scriptError.
            output = co_await services->convertToKazakh(text);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_hub.isDisposed())
        co_return;
    m_hub.updateState([&](AiHubState &state) {
        // On failure scriptOutput keeps the result of the last successful conversion.
        if (failure)
            state.scriptError = AiHubController::formatError(failure, AiHubTexts::scriptFailed);
        else
            state.scriptOutput = output;
    });
}

QCoro::Task<> AiHubSender::pickSourceImages()
{
    if (m_hub.isDisposed())
        co_return;
    if (m_hub.state().sourceImages.size() >= AiHubState::kMaxSourceImages) {
        m_hub.updateState([](AiHubState &state) { state.imageError = AiHubTexts::tooManyImages; });
        co_return;
    }
    // The mode at the start is remembered, because a successful pick switches the section to
    // Image.
    const QString key = m_hub.state().modeKey();
    QPointer<AiHubController> self = &m_hub;
    std::exception_ptr failure;
    try {
        QCoro::Task<QList<AiChatPickedImage>> picking = m_hub.dependencies().attachments->pickImages(
            AiHubState::kMaxSourceImages - int(m_hub.state().sourceImages.size()));
        const QList<AiChatPickedImage> picked = co_await std::move(picking);
        if (self && !m_hub.isDisposed() && !picked.isEmpty()) {
            // The room is counted again because the list may have changed while the picker was
            // open. With a limit of 4, say, and 3 images present by now, one of two picked files
            // is kept; a negative room keeps none.
            const qsizetype room = AiHubState::kMaxSourceImages - m_hub.state().sourceImages.size();
            const QList<AiChatPickedImage> kept = picked.mid(0, std::max<qsizetype>(0, room));
            // Set only once files were chosen. From here until the end sendChatMessage() refuses
            // to send, so no message leaves without the images still being prepared.
            m_hub.updateState([](AiHubState &state) {
                state.pickingSourceImages = true;
                state.imageError.reset();
            });
            QList<AiHubSourceImage> prepared;
            // The images join the state only after the whole loop, so one that can't be prepared
            // drops the entire batch.
            for (const AiChatPickedImage &file : kept) {
                // Decoding and scaling stay off the UI thread.
                QCoro::Task<AiImageSourceAsset> preparing = threadHandOff::run(
                    [name = file.name, bytes = file.bytes] { return aiReferenceImage::prepare(name, bytes); });
                AiImageSourceAsset asset = co_await std::move(preparing);
                prepared.append({asset, asset.bytes});
            }
            if (!self || m_hub.isDisposed())
                co_return; // the hub went meanwhile: the images are dropped
            m_hub.updateState([&](AiHubState &state) {
                state.sourceImages.append(prepared);
                // For images picked in another mode, that mode's draft becomes the image prompt,
                // unless a prompt was already there. It has to be read before the section changes
                // below.
                if (key != u"image"_s && state.imagePrompt.trimmed().isEmpty()) {
                    const AiHubSection section = state.section;
                    state.imagePrompt = state.chatInput();
                    state.section = section;
                }
                state.section = AiHubSection::Image;
                // Tells the user when some picked files were left out for want of room; otherwise
                // any older error is cleared.
                state.imageError = kept.size() < picked.size() ? std::optional(AiHubTexts::imagesKept) : std::nullopt;
            });
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_hub.isDisposed())
        co_return;
    if (failure) {
        const QString message = AiHubController::formatError(failure, AiHubTexts::pickFailed);
        m_hub.updateState([&](AiHubState &state) { state.imageError = message; });
        // A user who picked from another mode may not be looking at the image error, so the
        // message is shown as a notice as well.
        if (key != u"image"_s)
            m_hub.showNotice(message, true);
    }
    // Also reached after a cancelled picker or a failure. Only the returns for a vanished or
    // disposed hub skip it.
    m_hub.updateState([](AiHubState &state) { state.pickingSourceImages = false; });
}

void AiHubSender::removeSourceImageAt(int index)
{
    m_hub.updateState([index](AiHubState &state) {
        // An index out of range removes nothing, though the image error is cleared either way.
        if (index >= 0 && index < state.sourceImages.size())
            state.sourceImages.removeAt(index);
        state.imageError.reset();
    });
}

QCoro::Task<> AiHubSender::openChatAttachments()
{
    if (m_hub.isDisposed())
        co_return;
    QPointer<AiHubController> self = &m_hub;
    // Voice activity is cancelled before the chooser opens, and the wait makes the checks below
    // necessary.
    if (AiVoiceInputController *voice = m_hub.dependencies().voice)
        co_await voice->cancel();
    if (!self || m_hub.isDisposed() || !m_hub.dependencies().chooseAttachment)
        co_return;
    const std::optional<QString> choice = co_await m_hub.dependencies().chooseAttachment();
    if (!self || m_hub.isDisposed() || !choice)
        co_return;
    // Only "image" leads to the source images; every other choice is passed on to attachMedia().
    if (*choice == u"image"_s)
        co_await pickSourceImages();
    else
        co_await attachMedia(*choice);
}

QCoro::Task<> AiHubSender::attachMedia(QString choice)
{
    // Blocks sendChatMessage() until the file has been handed over or the attempt has failed.
    m_hub.updateState([](AiHubState &state) { state.openingAttachments = true; });
    QPointer<AiHubController> self = &m_hub;
    std::exception_ptr failure;
    try {
        // Both video rows open the one-file picker for video files; the audio row takes audio or video.
        QCoro::Task<std::shared_ptr<AiChatMediaAttachment>> picking = choice == u"audio"
            ? m_hub.dependencies().attachments->pickMedia(false)
            : (choice == u"video-file"_s ? m_hub.dependencies().attachments->pickMediaFile(true)
                                         : m_hub.dependencies().attachments->pickMedia(true));
        const std::shared_ptr<AiChatMediaAttachment> media = co_await std::move(picking);
        if (media) {
            if (self && !m_hub.isDisposed() && m_hub.dependencies().voice) {
                // The inner catch holds the failure back so that release() below still runs; the
                // outer one would jump past it.
                try {
                    co_await m_hub.dependencies().voice->enqueueFile(
                        media->path, media->isVideo, media->name, media->durationSeconds);
                } catch (...) {
                    failure = std::current_exception();
                }
            }
            // Released only after enqueueFile() has finished with the path, and also when the hub
            // or the voice controller is gone and nothing was queued.
            co_await media->release();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_hub.isDisposed())
        co_return;
    if (failure)
        m_hub.showNotice(AiHubController::formatError(failure, AiHubTexts::mediaFailed), true);
    m_hub.updateState([](AiHubState &state) { state.openingAttachments = false; });
}

void AiHubSender::pasteScriptInput()
{
    if (!m_hub.dependencies().clipboardText)
        return;
    const QString text = m_hub.dependencies().clipboardText();
    if (text.isEmpty())
        return;
    // Replaces the whole script input instead of adding to it; an empty clipboard has already
    // returned above and leaves the input alone.
    m_hub.updateState([&](AiHubState &state) { state.scriptInput = text; });
}
