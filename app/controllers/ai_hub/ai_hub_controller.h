#pragma once

#include "app/controllers/ai_hub/ai_hub_state.h"
#include "app/models/ai_hub/ai_assistant_text_job_start_result.h"
#include "app/utils/async/clock_timer.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class AiAssistantService;
class AiBookTranslationService;
class AiChatAttachmentService;
class AiImageService;
class AiVoiceInputController;
class Clock;
class GalleryExportService;
class HttpClient;
class ScriptConversionApiService;
class UserService;

// The services one hub owns: made with the hub and ended with it, the user service last (the clients borrow it).
struct AiHubServices {
    std::unique_ptr<UserService> users;
    std::unique_ptr<AiAssistantService> assistant;
    std::unique_ptr<AiImageService> images;
    // Null where a test leaves the book translation mode out.
    std::unique_ptr<AiBookTranslationService> books;
    // Null where the converter below stands alone (tests).
    std::unique_ptr<ScriptConversionApiService> scripts;
    // Zaze to Cyrillic: the device first, then the server.
    std::function<QCoro::Task<QString>(QString)> convertToKazakh;

    AiHubServices();
    ~AiHubServices();
    AiHubServices(AiHubServices &&) noexcept;
    AiHubServices &operator=(AiHubServices &&) noexcept;
    // Closes the clients' connections, the user service last; later calls do nothing.
    void dispose();

private:
    bool m_disposed = false;
};

// The answer of the transcription prompt after a recording.
struct AiVoicePromptAnswer {
    bool now = false;
    // "Қайталай сұрама": the choice becomes the behaviour.
    bool dontAskAgain = false;
};

// The quota banner as the hub shows it.
struct AiHubBanner {
    struct Pill {
        QString icon;
        QString label;
        bool operator==(const Pill &) const = default;
    };
    QString summary;
    QList<Pill> pills;
    bool showSignIn = false;
    bool showRefresh = false;
    bool refreshing = false;
    bool operator==(const AiHubBanner &) const = default;
};

// The AI hub's state and rules without a widget: the data refresh (user, capability and quotas), the assistant's
// article, translation and image jobs (merging, notices, automatic saves into Downloads, the 6 s poll, deletion,
// selection) and sending in the four modes with the image mode's reference images. Every change goes through
// updateState, which bumps the revision; nothing changes after dispose(). Runs on the UI thread.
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

    explicit AiHubController(Dependencies dependencies, QObject *parent = nullptr);
    ~AiHubController() override;

    // What opening the hub starts: the voice counters, the notes and the first data refresh.
    void start();
    // Stops the poll, drops every pending result and ends the services.
    void dispose();
    bool isDisposed() const { return m_disposed; }

    const AiHubState &state() const { return m_state; }
    // The one way the state changes: applied and the revision bumped, unless disposed.
    void updateState(const std::function<void(AiHubState &)> &change);
    void setChatInput(QString text);

    // The tab was left, or a page was pushed over the hub: a recording or transcription stops.
    void cancelVoice();

    QCoro::Task<> refreshHubData(bool initialLoad = false);
    QCoro::Task<> openLogin();

    // Quotas, limits and texts by mode.
    bool textQuotaExhausted() const;
    bool imageQuotaExhausted() const;
    bool chatQuotaExhausted() const;
    int imageMaxDimensionPx() const;
    int effectiveImageDimensionPx() const;
    QList<AiAssistantTranslationLanguage> translationLanguages() const;
    QString chatHint() const;
    std::optional<QString> chatError() const;
    QString effectiveTier() const;
    bool isGuestTier() const { return effectiveTier() == QStringLiteral("guest"); }
    QString tierLabel(const std::optional<AiAssistantCapability> &capability) const;
    QString capabilitySummary() const;
    AiHubBanner banner() const;
    bool canManageBookTranslations() const { return m_state.user.has_value(); }

    // The book translation mode. Refreshes, searches and starts do nothing for a guest.
    static constexpr std::chrono::seconds kBookJobsPollInterval {8};
    // Topics and jobs at once; silent ones show no failure.
    QCoro::Task<> refreshBookWorkflowData(bool silent = true);
    QCoro::Task<> refreshBookTopics(bool silent);
    QCoro::Task<> refreshBookJobs(bool silent = true);
    // The poll runs while some job runs.
    void syncBookJobsPolling();
    bool hasRunningBookJobs() const;
    bool isPollingBookJobs() const { return m_bookPoll.isActive(); }
    // "job:", "book:" or "title:" and the lower-cased value; none for a job without any.
    static std::optional<QString> bookJobKey(const AiBookTranslationJob &job);
    // The shown jobs with the fetched ones over them by key, newest first; never drops a shown job.
    QList<AiBookTranslationJob> mergeBookJobs(const QList<AiBookTranslationJob> &fetched) const;
    QCoro::Task<> searchBooks();
    QCoro::Task<> startBookTranslation();
    void setBookInputs(QString search, QString request, QString instructions);
    void chooseBookResult(const std::optional<AiBookSearchResult> &result);
    void chooseBookTopic(const AiBookTranslationTopic &topic);
    // "Тазалау": the inputs, results and choice of book go; the topic and the jobs stay.
    void clearBookForm();
    QString normalizeTargetLanguage(const std::optional<AiAssistantCapability> &capability) const;

    // The text shown for a failed operation.
    static QString formatError(const std::exception_ptr &error, const QString &fallback);
    static QList<AiAssistantTranslationLanguage> builtInLanguages();

    // Jobs.
    QCoro::Task<> refreshTranslationJobs(bool silent = true);
    void syncTranslationJobsPolling();
    bool hasRunningTranslationJobs() const;
    bool isPolling() const { return m_poll.isActive(); }
    static QList<AiAssistantTextJob> mergeAssistantJobs(const QList<AiAssistantTextJob> &fetched,
        const std::optional<AiAssistantTextJob> &active, const QList<AiAssistantTextJob> &current);
    static std::optional<AiAssistantTextJob> resolveActiveAssistantJob(
        const QList<AiAssistantTextJob> &jobs, const std::optional<AiAssistantTextJob> &active);
    QCoro::Task<> deleteAssistantJob(AiAssistantTextJob job);
    void selectAssistantJob(const AiAssistantTextJob &job);
    // Throws UserError with the failure's text; false when saving was refused.
    QCoro::Task<bool> downloadAndSaveImage(QString address, QString successMessage);
    QString buildGeneratedImageFileName(const QUrl &url) const;

    // Sending.
    QCoro::Task<> sendChatMessage();
    QCoro::Task<> pickSourceImages();
    void removeSourceImageAt(int index);
    QCoro::Task<> openChatAttachments();
    void pasteScriptInput();

    // The composer.
    // Switches the mode by its key ("article", "translate", "image", "script"); refused while the voice works.
    void chooseChatMode(const QString &key);
    // Loading, or refreshing with no capability yet.
    bool hubBusy() const;
    // The sizes offered in the image settings, ascending.
    QList<int> imageDimensionOptions() const;
    void chooseTargetLanguage(const QString &code);
    void chooseImageDimension(int px);
    void chooseScriptDirection(ScriptDirection direction);
    void setScriptKazakhOnly(bool on);
    // The character ceiling of the current mode's input: the article and translate modes only.
    std::optional<int> textMaxCharacters() const;
    // The send button's face: the requests left ("∞", "…" or the count) and the characters left.
    QString requestsRemainingText() const;
    std::optional<int> charactersRemaining(const QString &input) const;
    QString sendCounterLabel(const QString &input) const;
    // Nothing blocks a send but the input itself.
    bool sendAllowed() const;
    // The settings button's label and the settings sheet's title; none in the article mode.
    std::optional<QString> settingsLabel() const;
    std::optional<QString> settingsTitle() const;
    bool voiceIsIdle() const { return voiceIdle(); }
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
    // Downloads a finished image into Downloads; a second save waits for none and does nothing.
    QCoro::Task<> saveGeneratedImage(QString url);

    // Voice notes.
    // Starts following the voice controller (part of start()).
    void followVoice();
    // Follows the voice controller: prunes the selection, prompts after a recording, takes a new transcript.
    void onVoiceInput();
    QCoro::Task<> promptVoiceTranscription(QString noteId);
    // A Cyrillic text in the script shown.
    QString voiceDisplay(const QString &text) const;
    // Shows a transcript put into an input in the new script, unless the user has edited it.
    void setUseZazeScript(bool on);
    // Adds a transcript to the current input on a new line.
    void appendVoiceToDraft(const QString &transcript);
    // Selection mode on, and the note in or out of the selection; only while the voice is idle.
    void toggleVoiceSelection(const QString &noteId);
    // The selected notes in the controller's order.
    QStringList selectedVoiceNotesInOrder() const;
    // Every note selected, or none when every note already is.
    void toggleAllVoiceNotes();
    // Selection mode off and the selection cleared.
    void endVoiceSelection();

    // User-perceived characters (grapheme clusters).
    static int graphemeCount(const QString &text);
    // The text cut after its first `limit` grapheme clusters.
    static QString clipToGraphemes(const QString &text, int limit);

signals:
    void changed();
    void notice(const QString &text, bool isError);
    // The timeline moves to its newest turn.
    void scrollToLatest();

private:
    void applyAssistantJobResult(AiHubState &state, const std::optional<AiAssistantTextJob> &job) const;
    void syncCompletedAssistantNotifications(
        const QList<AiAssistantTextJob> &jobs, QSet<QString> &notified, const QString &message);
    void autoSaveNewlyCompletedImages(const QList<AiAssistantTextJob> &jobs);
    // Saves the queued addresses one at a time; failures are dropped.
    QCoro::Task<> runAutoSaves();
    // Announces each finished job once while the hub lives.
    void syncCompletedBookNotifications(const QList<AiBookTranslationJob> &jobs);
    void showNotice(const QString &text, bool isError = false);
    // The prompt's steps; promptVoiceTranscription keeps the open flag around them.
    QCoro::Task<> askAndTranscribe(QString noteId);
    bool voiceIdle() const;
    // Notes which running jobs a successful listing left out, and which it listed again.
    static void noteUnlisted(
        QHash<QString, qint64> &unlistedSince, const QStringList &running, const QSet<QString> &listed, qint64 nowMs);
    // Running, and not left out of the server's lists for kUnlistedJobPollLimit.
    bool worthPolling(const QHash<QString, qint64> &unlistedSince, const QString &key) const;

    QCoro::Task<> submitArticle();
    QCoro::Task<> submitTranslation();
    QCoro::Task<> submitImage();
    QCoro::Task<> submitScriptConversion();
    // Article and translation: the input's checks, the start and its merge.
    QCoro::Task<> submitTextJob(bool translation);
    void takeStartResult(AiHubState &state, const AiAssistantTextJobStartResult &result) const;
    QCoro::Task<> attachMedia(QString choice);

    Dependencies m_deps;
    Clock &m_clock;
    std::shared_ptr<AiHubServices> m_services;
    AiHubState m_state;
    ClockTimer m_poll;
    ClockTimer m_bookPoll;
    QStringList m_autoSaveQueue;
    bool m_autoSaving = false;
    bool m_disposed = false;
    QMetaObject::Connection m_voiceListener;
    // When a successful listing first left out a running job, by job id (assistant) or job key (books).
    QHash<QString, qint64> m_assistantUnlistedSince;
    QHash<QString, qint64> m_bookUnlistedSince;
};
