#pragma once

#include "app/controllers/ai_hub/ai_hub_allowance.h"
#include "app/controllers/ai_hub/ai_hub_assistant_jobs.h"
#include "app/controllers/ai_hub/ai_hub_book_translations.h"
#include "app/controllers/ai_hub/ai_hub_image_saver.h"
#include "app/controllers/ai_hub/ai_hub_sender.h"
#include "app/controllers/ai_hub/ai_hub_services.h"
#include "app/controllers/ai_hub/ai_hub_state.h"
#include "app/controllers/ai_hub/ai_hub_voice_notes.h"
#include "app/models/ai_hub/ai_assistant_text_job_start_result.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class AiChatAttachmentService;
class AiVoiceInputController;
class Clock;
class GalleryExportService;
class HttpClient;

// The answer of the transcription prompt after a recording.
struct AiVoicePromptAnswer {
    bool now = false;
    // "Қайталай сұрама": the choice becomes the behaviour.
    bool dontAskAgain = false;
};

// The AI hub's state and rules without a widget, as the screens see it: the data refresh (user, capability and
// quotas) here, the rest in the hub's parts (the allowance, the assistant jobs, the image saver, the book
// translations, sending and the voice notes), which change the one state through the hub. Every change goes
// through updateState, which bumps the revision; nothing changes after dispose(). Runs on the UI thread.
class AiHubController : public QObject {
    Q_OBJECT

public:
    struct Dependencies {
        Clock *clock = nullptr;
        std::shared_ptr<AiHubServices> services;
        // The plain GET of finished images (the process's routing client).
        HttpClient *imageDownloads = nullptr;
        GalleryExportService *downloads = nullptr;
        std::shared_ptr<AiChatAttachmentService> attachments;
        // Borrowed; the voice notes own it.
        QPointer<AiVoiceInputController> voice;
        // The attachment sheet: the chosen row's identifier, none when closed without a choice.
        std::function<QCoro::Task<std::optional<QString>>()> chooseAttachment;
        std::function<QString()> clipboardText;
        // Pushes the sign-in page; true after a sign-in.
        std::function<QCoro::Task<bool>()> openSignIn;
        // Asks whether to transcribe a new recording (given whether the model is ready); none when dismissed.
        std::function<QCoro::Task<std::optional<AiVoicePromptAnswer>>(bool modelReady)> promptTranscription;
    };

    static constexpr std::chrono::seconds kJobsPollInterval {6};
    // A running job that the server's lists have left out for this long is no longer polled for (it stays shown).
    static constexpr std::chrono::minutes kUnlistedJobPollLimit {10};
    static constexpr std::chrono::seconds kImageDownloadTimeout {120};
    static constexpr qint64 kMaxImageBytes = 32LL * 1024 * 1024;
    static constexpr std::chrono::seconds kBookJobsPollInterval {8};

    explicit AiHubController(Dependencies dependencies, QObject *parent = nullptr);
    ~AiHubController() override;

    // What opening the hub starts: the voice counters, the notes and the first data refresh.
    void start();
    // Stops the polls, drops every pending result and ends the services.
    void dispose();
    bool isDisposed() const { return m_disposed; }

    const AiHubState &state() const { return m_state; }
    // The one way the state changes: applied and the revision bumped, unless disposed.
    void updateState(const std::function<void(AiHubState &)> &change);
    void setChatInput(QString text);

    // For the hub's parts: what the hub was made with, its services (none once disposed), the state for the
    // bookkeeping no screen shows (notified ids, poll flags, voice counters; no revision bump), a notice, a
    // change without a new revision and the timeline's move to its newest turn.
    const Dependencies &dependencies() const { return m_deps; }
    const std::shared_ptr<AiHubServices> &services() const { return m_services; }
    AiHubState &bookkeeping() { return m_state; }
    void showNotice(const QString &text, bool isError = false);
    void announceChange() { emit changed(); }
    void scrollToLatestTurn() { emit scrollToLatest(); }

    // The tab was left, or a page was pushed over the hub: a recording or transcription stops.
    void cancelVoice() { m_voiceNotes.cancelVoice(); }

    QCoro::Task<> refreshHubData(bool initialLoad = false);
    QCoro::Task<> openLogin();

    // The text shown for a failed operation.
    static QString formatError(const std::exception_ptr &error, const QString &fallback);

    // Quotas, limits and texts by mode.
    AiHubAllowance allowance() const { return AiHubAllowance(m_state); }
    bool textQuotaExhausted() const { return allowance().textQuotaExhausted(); }
    bool imageQuotaExhausted() const { return allowance().imageQuotaExhausted(); }
    bool chatQuotaExhausted() const { return allowance().chatQuotaExhausted(); }
    int imageMaxDimensionPx() const { return allowance().imageMaxDimensionPx(); }
    int effectiveImageDimensionPx() const { return allowance().effectiveImageDimensionPx(); }
    QList<AiAssistantTranslationLanguage> translationLanguages() const { return allowance().translationLanguages(); }
    QString chatHint() const { return allowance().chatHint(); }
    std::optional<QString> chatError() const { return m_state.errorOf(m_state.modeKey()); }
    QString effectiveTier() const { return allowance().effectiveTier(); }
    bool isGuestTier() const { return effectiveTier() == QStringLiteral("guest"); }
    QString tierLabel(const std::optional<AiAssistantCapability> &capability) const
    {
        return allowance().tierLabel(capability);
    }
    QString capabilitySummary() const { return allowance().capabilitySummary(); }
    AiHubBanner banner() const { return allowance().banner(); }
    bool canManageBookTranslations() const { return m_state.user.has_value(); }
    QString normalizeTargetLanguage(const std::optional<AiAssistantCapability> &capability) const
    {
        return allowance().normalizeTargetLanguage(capability);
    }
    static QList<AiAssistantTranslationLanguage> builtInLanguages() { return AiHubAllowance::builtInLanguages(); }

    // The book translation mode.
    QCoro::Task<> refreshBookWorkflowData(bool silent = true) { return m_books.refreshBookWorkflowData(silent); }
    QCoro::Task<> refreshBookTopics(bool silent) { return m_books.refreshBookTopics(silent); }
    QCoro::Task<> refreshBookJobs(bool silent = true) { return m_books.refreshBookJobs(silent); }
    void syncBookJobsPolling() { m_books.syncBookJobsPolling(); }
    bool hasRunningBookJobs() const { return m_books.hasRunningBookJobs(); }
    bool isPollingBookJobs() const { return m_books.isPolling(); }
    static std::optional<QString> bookJobKey(const AiBookTranslationJob &job)
    {
        return AiHubBookTranslations::bookJobKey(job);
    }
    QList<AiBookTranslationJob> mergeBookJobs(const QList<AiBookTranslationJob> &fetched) const
    {
        return m_books.mergeBookJobs(fetched);
    }
    QCoro::Task<> searchBooks() { return m_books.searchBooks(); }
    QCoro::Task<> startBookTranslation() { return m_books.startBookTranslation(); }
    void setBookInputs(QString search, QString request, QString instructions)
    {
        m_books.setBookInputs(std::move(search), std::move(request), std::move(instructions));
    }
    void chooseBookResult(const std::optional<AiBookSearchResult> &result) { m_books.chooseBookResult(result); }
    void chooseBookTopic(const AiBookTranslationTopic &topic) { m_books.chooseBookTopic(topic); }
    void clearBookForm() { m_books.clearBookForm(); }

    // Jobs.
    QCoro::Task<> refreshTranslationJobs(bool silent = true) { return m_jobs.refreshTranslationJobs(silent); }
    void syncTranslationJobsPolling() { m_jobs.syncTranslationJobsPolling(); }
    bool hasRunningTranslationJobs() const { return m_jobs.hasRunningTranslationJobs(); }
    bool isPolling() const { return m_jobs.isPolling(); }
    static QList<AiAssistantTextJob> mergeAssistantJobs(const QList<AiAssistantTextJob> &fetched,
        const std::optional<AiAssistantTextJob> &active, const QList<AiAssistantTextJob> &current)
    {
        return AiHubAssistantJobs::mergeAssistantJobs(fetched, active, current);
    }
    static std::optional<AiAssistantTextJob> resolveActiveAssistantJob(
        const QList<AiAssistantTextJob> &jobs, const std::optional<AiAssistantTextJob> &active)
    {
        return AiHubAssistantJobs::resolveActiveAssistantJob(jobs, active);
    }
    QCoro::Task<> deleteAssistantJob(AiAssistantTextJob job) { return m_jobs.deleteAssistantJob(std::move(job)); }
    void selectAssistantJob(const AiAssistantTextJob &job) { m_jobs.selectAssistantJob(job); }
    // Throws UserError with the failure's text; false when saving was refused.
    QCoro::Task<bool> downloadAndSaveImage(QString address, QString successMessage)
    {
        return m_images.downloadAndSaveImage(std::move(address), std::move(successMessage));
    }
    QString buildGeneratedImageFileName(const QUrl &url) const { return m_images.buildGeneratedImageFileName(url); }
    // Downloads a finished image into Downloads; a second save waits for none and does nothing.
    QCoro::Task<> saveGeneratedImage(QString url) { return m_images.saveGeneratedImage(std::move(url)); }

    // Sending.
    QCoro::Task<> sendChatMessage() { return m_sender.sendChatMessage(); }
    QCoro::Task<> pickSourceImages() { return m_sender.pickSourceImages(); }
    void removeSourceImageAt(int index) { m_sender.removeSourceImageAt(index); }
    QCoro::Task<> openChatAttachments() { return m_sender.openChatAttachments(); }
    void pasteScriptInput() { m_sender.pasteScriptInput(); }

    // The composer.
    // Switches the mode by its key ("article", "translate", "image", "script"); refused while the voice works.
    void chooseChatMode(const QString &key);
    // Loading, or refreshing with no capability yet.
    bool hubBusy() const;
    QList<int> imageDimensionOptions() const { return allowance().imageDimensionOptions(); }
    void chooseTargetLanguage(const QString &code);
    void chooseImageDimension(int px);
    void chooseScriptDirection(ScriptDirection direction);
    void setScriptKazakhOnly(bool on);
    std::optional<int> textMaxCharacters() const { return allowance().textMaxCharacters(); }
    QString requestsRemainingText() const { return allowance().requestsRemainingText(); }
    std::optional<int> charactersRemaining(const QString &input) const
    {
        return allowance().charactersRemaining(input);
    }
    QString sendCounterLabel(const QString &input) const { return allowance().sendCounterLabel(input); }
    // Nothing blocks a send but the input itself.
    bool sendAllowed() const;
    std::optional<QString> settingsLabel() const { return allowance().settingsLabel(); }
    std::optional<QString> settingsTitle() const { return allowance().settingsTitle(); }
    bool voiceIsIdle() const { return m_voiceNotes.voiceIdle(); }
    AiVoiceInputController *voice() const;
    Clock &clock() const { return m_clock; }

    // A job's one-word kind and its status sentence.
    static QString assistantJobShortLabel(const AiAssistantTextJob &job);
    static QString describeAssistantJobStatus(const AiAssistantTextJob &job);
    // The bar of a job's card: p/100 within 0.04..0.96 while it runs, full otherwise.
    static double assistantJobProgress(const AiAssistantTextJob &job);
    // Every job of the three kinds, newest first; no time counts as 1970.
    QList<AiAssistantTextJob> historyJobs() const;

    // The timeline.
    // Every turn, oldest first: the jobs, the script conversions, the voice notes, the transcripts and the pending
    // message; no time counts as the start of 1970 (local time), equal times go by id.
    QList<AiChatTurn> chatTurns() const;
    // "Бүгін", "Кеше", "5.03.2025", or "Бұрынғы нәтижелер" without a time; the day in local time.
    static QString chatDate(const std::optional<QDateTime> &time, const QDateTime &now);
    // The day label against the hub's clock.
    QString chatDate(const std::optional<QDateTime> &time) const;
    // "HH:mm" in local time; empty without a time.
    static QString chatTime(const std::optional<QDateTime> &time);

    // Voice notes.
    void followVoice() { m_voiceNotes.followVoice(); }
    void onVoiceInput() { m_voiceNotes.onVoiceInput(); }
    QCoro::Task<> promptVoiceTranscription(QString noteId)
    {
        return m_voiceNotes.promptVoiceTranscription(std::move(noteId));
    }
    QString voiceDisplay(const QString &text) const { return m_voiceNotes.voiceDisplay(text); }
    void setUseZazeScript(bool on) { m_voiceNotes.setUseZazeScript(on); }
    void appendVoiceToDraft(const QString &transcript) { m_voiceNotes.appendVoiceToDraft(transcript); }
    void toggleVoiceSelection(const QString &noteId) { m_voiceNotes.toggleVoiceSelection(noteId); }
    QStringList selectedVoiceNotesInOrder() const { return m_voiceNotes.selectedVoiceNotesInOrder(); }
    void toggleAllVoiceNotes() { m_voiceNotes.toggleAllVoiceNotes(); }
    void endVoiceSelection() { m_voiceNotes.endVoiceSelection(); }

    static int graphemeCount(const QString &text) { return AiHubAllowance::graphemeCount(text); }
    static QString clipToGraphemes(const QString &text, int limit)
    {
        return AiHubAllowance::clipToGraphemes(text, limit);
    }

signals:
    void changed();
    void notice(const QString &text, bool isError);
    // The timeline moves to its newest turn.
    void scrollToLatest();

private:
    Dependencies m_deps;
    Clock &m_clock;
    std::shared_ptr<AiHubServices> m_services;
    AiHubState m_state;
    bool m_disposed = false;
    AiHubImageSaver m_images {*this};
    AiHubAssistantJobs m_jobs {*this, m_images};
    AiHubBookTranslations m_books {*this};
    AiHubSender m_sender {*this};
    AiHubVoiceNotes m_voiceNotes {*this};
};
