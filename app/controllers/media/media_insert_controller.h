#pragma once

#include "app/models/media/media_category_option.h"
#include "app/models/media/media_insert_result.h"
#include "app/models/media/media_video_upload_result.h"
#include "app/platform/players/video_player.h"
#include "app/services/media/desktop_video_preparation.h"
#include "app/services/media/image_upload_service.h"
#include "app/services/media/media_upload_service.h"
#include "app/utils/async/cancellation.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class ApiConfig;
class Clock;
class FileDialogs;
class QWidget;

// How the media insert dialog is opened.
struct MediaInsertOptions {
    // The signed-in user's upload token, asked for at each submit.
    std::function<QCoro::Task<std::optional<QString>>()> tokenResolver {};
    QList<MediaInsertType> allowedTypes = {MediaInsertType::Thumbnail, MediaInsertType::InlineImage,
        MediaInsertType::Video};
    MediaInsertType initialType = MediaInsertType::Thumbnail;
    // With the video type: frames, metadata and the progress card.
    bool enableVideoPublishingWorkflow = false;
    // With the video type: own cover, categories and validation of the metadata.
    bool enableLibraryMetadata = false;
    // "audio" (any case, blanks around it) or anything else for video.
    QString uploadMediaType = QStringLiteral("video");
};

// The state and rules of the media insert dialog: picking, cropping, frames, metadata, uploading. The dialog draws
// it and redraws on `changed`; it closes on `completed`. Work that ends after close() changes nothing.
class MediaInsertController : public QObject {
    Q_OBJECT

public:
    struct Dependencies {
        FileDialogs &fileDialogs;
        std::unique_ptr<ImageUploadService> images;
        std::unique_ptr<MediaUploadService> media;
        std::unique_ptr<DesktopVideoPreparation> preparation;
        VideoPlayerFactory videoPlayers;
        const ApiConfig &api;
        Clock &clock;
        // Shows the banner cropper for the picture at the ratio; none when it was cancelled.
        std::function<QCoro::Task<std::optional<QByteArray>>(QByteArray image, double aspectRatio)> cropper {};
    };

    MediaInsertController(Dependencies dependencies, MediaInsertOptions options, QObject *parent = nullptr);
    ~MediaInsertController() override;

    // The window file dialogs open over.
    void setDialogParent(QWidget *parent);

    // Selects the first type and loads the categories of the library form.
    QCoro::Task<> open();
    QCoro::Task<> pickMedia(MediaInsertType type);
    QCoro::Task<> pickManualCover();
    void removeManualCover();
    QCoro::Task<> cropImage();
    void selectThumbnail(int index);
    void selectCategory(int id);
    void toggleVideoPlayback();
    QCoro::Task<> submit();
    // Ends the dialog's work: an upload is cancelled, the preview released, temporary files deleted.
    void close();

    void setTitle(const QString &text) { m_title = text; }
    void setTopic(const QString &text) { m_topic = text; }
    void setIntroduction(const QString &text) { m_introduction = text; }
    void setArticle(const QString &text) { m_article = text; }
    void setYoutube(const QString &text) { m_youtube = text; }
    const QString &title() const { return m_title; }
    const QString &topic() const { return m_topic; }
    const QString &introduction() const { return m_introduction; }
    const QString &article() const { return m_article; }
    const QString &youtube() const { return m_youtube; }

    const MediaInsertOptions &options() const { return m_options; }
    bool isShown() const { return m_shown; }
    MediaInsertType selectedType() const { return m_selectedType; }
    bool isAudioUpload() const;
    QString effectiveUploadMediaType() const;
    bool useAdvancedVideoPublishing() const;
    bool showLibraryMetadataControls() const;
    bool hasPick() const { return !m_picked.isEmpty(); }
    const PickedMediaFile &picked() const { return m_picked; }
    // The picked picture's bytes (after a crop, the cropped picture); empty for other picks.
    const QByteArray &pickedImage() const { return m_picked.bytes; }
    const std::optional<QByteArray> &manualCoverBytes() const { return m_manualCoverBytes; }
    const std::optional<QString> &manualCoverName() const { return m_manualCoverName; }
    VideoPlayer *videoPlayer() const { return m_videoPlayer.get(); }
    bool isVideoReady() const { return m_isVideoReady; }
    bool isUploading() const { return m_isUploading; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    const std::optional<MediaVideoUploadProgress> &uploadProgress() const { return m_uploadProgress; }
    const QList<QByteArray> &thumbnailCandidates() const { return m_thumbnailCandidates; }
    int selectedThumbnailIndex() const { return m_selectedThumbnailIndex; }
    bool isGeneratingThumbnails() const { return m_isGeneratingThumbnails; }
    bool isTranscoding() const { return m_isTranscoding; }
    bool isLoadingCategories() const { return m_isLoadingCategories; }
    const QList<MediaCategoryOption> &mediaCategories() const { return m_mediaCategories; }
    std::optional<int> selectedMediaCategoryId() const { return m_selectedMediaCategoryId; }

    std::optional<QByteArray> selectedVideoThumbnailBytes() const;
    std::optional<QByteArray> selectedLibraryCoverBytes() const;
    QString selectedLibraryCoverFileName() const;
    // The first failing rule's message for the library form, or none.
    std::optional<QString> validateLibraryMediaFields(const QString &trimmedTitle) const;
    // The YouTube field as a platform address, or none.
    std::optional<QString> normalizedYoutubeUrl() const { return normalizeYouTubeUrl(m_youtube); }
    std::optional<QString> normalizeYouTubeUrl(const QString &text) const;
    QString normalizeImageUrl(const QString &text) const;

    static QString suggestVideoTitle(const QString &fileName);

signals:
    void changed();
    // The upload is stored: the dialog closes with this result.
    void completed(const MediaInsertResult &result);

private:
    QCoro::Task<> loadMediaCategories();
    QCoro::Task<> prepareVideoPreview();
    QCoro::Task<> generateVideoThumbnailCandidates(quint64 pick);
    void disposeVideoController();
    QCoro::Task<MediaInsertResult> uploadVideo(QString token);
    QCoro::Task<MediaInsertResult> uploadImage(QString token);
    void refresh() { emit changed(); }

    Dependencies m_dependencies;
    MediaInsertOptions m_options;
    QPointer<QWidget> m_dialogParent;
    bool m_shown = true;
    CancellationToken m_cancellation;
    quint64 m_pickGeneration = 0;

    QString m_title;
    QString m_topic;
    QString m_introduction;
    QString m_article;
    QString m_youtube;

    MediaInsertType m_selectedType = MediaInsertType::Thumbnail;
    PickedMediaFile m_picked;
    std::optional<QByteArray> m_manualCoverBytes;
    std::optional<QString> m_manualCoverName;
    std::shared_ptr<VideoPlayer> m_videoPlayer;
    bool m_isVideoReady = false;
    bool m_isUploading = false;
    std::optional<QString> m_errorText;
    std::optional<MediaVideoUploadProgress> m_uploadProgress;
    QList<QByteArray> m_thumbnailCandidates;
    int m_selectedThumbnailIndex = 0;
    bool m_isGeneratingThumbnails = false;
    bool m_isTranscoding = false;
    bool m_isLoadingCategories = false;
    QList<MediaCategoryOption> m_mediaCategories;
    std::optional<int> m_selectedMediaCategoryId;
};
