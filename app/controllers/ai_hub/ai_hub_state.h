#pragma once

#include "app/models/account/user_model.h"
#include "app/models/ai_hub/ai_assistant_capability.h"
#include "app/models/ai_hub/ai_assistant_text_job.h"
#include "app/models/ai_hub/ai_book_search_result.h"
#include "app/models/ai_hub/ai_book_translation_job.h"
#include "app/models/ai_hub/ai_book_translation_topic.h"
#include "app/models/ai_hub/ai_image_source_asset.h"
#include "app/models/secretary/ai_voice_note.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

enum class AiHubSection { Article, Image, Script };
enum class AiTextMode { Article, Translate, Books };
enum class ScriptDirection { KyrToZaze, ZazeToKyr };

// The text forms "AiHubSection.image" and "AiTextMode.translate".
QString aiHubSectionName(AiHubSection section);
QString aiTextModeName(AiTextMode mode);

// One turn of the hub's chat timeline.
struct AiChatTurn {
    // The job's, the voice note's or the batch's id, or "local-" and the epoch microseconds.
    QString id;
    // The mode key for a sent turn, the job's operation type, "audio" or "voice".
    QString kind;
    std::optional<QString> prompt {};
    std::optional<QDateTime> createdAt {};
    std::optional<AiAssistantTextJob> job {};
    std::optional<QString> reply {};
    // Encoded previews sent with an image prompt.
    QList<QByteArray> images {};
    std::optional<AiVoiceNote> voiceNote {};

    bool operator==(const AiChatTurn &) const = default;
};

// One prepared reference image: the upload and its preview (the same JPEG bytes).
struct AiHubSourceImage {
    AiImageSourceAsset asset;
    QByteArray previewBytes;
};

// The hub's one state: every part of the hub reads and changes it through the controller. The text inputs are
// plain texts here; the screen's editors mirror them.
struct AiHubState {
    static constexpr int kMaxSourceImages = 6;
    static constexpr int kMaxJobsPerKind = 10;

    QString articleInput;
    QString translationInput;
    QString bookSearchInput;
    QString bookRequestInput;
    QString bookInstructionsInput;
    QString imagePrompt;
    QString scriptInput;
    AiHubSection section = AiHubSection::Article;
    AiTextMode textMode = AiTextMode::Article;
    ScriptDirection scriptDirection = ScriptDirection::KyrToZaze;
    std::optional<UserModel> user;
    bool loadingInitial = true;
    bool refreshingHub = true;
    bool searchingBooks = false;
    bool loadingBookJobs = false;
    bool startingBookTranslation = false;
    bool pickingSourceImages = false;
    bool savingImage = false;
    bool scriptKazakhOnly = false;
    std::optional<AiAssistantCapability> capability;
    std::optional<QString> capabilityError;
    QString targetLanguage = QStringLiteral("kk");
    std::optional<QString> articleError;
    std::optional<AiAssistantTextJob> activeArticleJob;
    QList<AiAssistantTextJob> articleJobs;
    std::optional<QString> translationError;
    std::optional<AiAssistantTextJob> activeTranslationJob;
    QList<AiAssistantTextJob> translationJobs;
    std::optional<QString> bookSearchError;
    std::optional<QString> bookJobsError;
    QList<AiBookTranslationTopic> bookTopics;
    std::optional<AiBookTranslationTopic> selectedBookTopic;
    QList<AiBookSearchResult> bookSearchResults;
    std::optional<AiBookSearchResult> selectedBookResult;
    QList<AiBookTranslationJob> bookJobs;
    QSet<QString> notifiedBookJobIds;
    bool bookJobsPolling = false;
    QSet<QString> notifiedArticleJobIds;
    QSet<QString> notifiedTranslationJobIds;
    QSet<QString> notifiedImageJobIds;
    QSet<QString> autoSavedImageJobIds;
    bool assistantJobsPolling = false;
    std::optional<QString> imageError;
    std::optional<AiAssistantTextJob> activeImageJob;
    QList<AiAssistantTextJob> imageJobs;
    QList<AiHubSourceImage> sourceImages;
    int imageDimensionPx = 512;
    std::optional<QString> scriptOutput;
    std::optional<QString> scriptError;
    int stateRevision = 0;
    QHash<QString, AiChatTurn> promptTurnsByJobId;
    QList<AiChatTurn> localTurns;
    std::optional<AiChatTurn> pendingTurn;
    bool sending = false;
    int seenVoiceTranscriptRevision = 0;
    int seenVoiceNotesRevision = -1;
    int seenVoiceCaptureCount = 0;
    bool voicePromptOpen = false;
    // By mode key: the Cyrillic transcript voice last put into that input, while the input still shows it.
    QHash<QString, QString> voiceDraftTexts;
    QSet<QString> selectedVoiceNoteIds;
    bool voiceSelectionMode = false;
    bool useZazeScript = false;
    bool openingAttachments = false;

    // "article", "translate", "image" or "script".
    QString modeKey() const;
    // The input of the mode key.
    QString chatInput() const;
    // The error of the mode with that key ("article", "translate", "image", "script").
    std::optional<QString> errorOf(const QString &key) const;
};
