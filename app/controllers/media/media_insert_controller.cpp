/*
 * Runs the media insert dialog without drawing it: a file is picked, previewed or cropped, then
 * submitted, and the stored result is emitted. pickMedia() fills m_picked, which the preview,
 * frame, crop and upload steps read; submit() resolves a token and hands over to uploadVideo() or
 * uploadImage(). These steps are coroutines that can be suspended when the object goes, so after a
 * wait they check a QPointer to it and m_shown before touching members. m_isUploading refuses new
 * picks, crops and cover choices during a submit, and m_pickGeneration lets a newer pick overrule
 * work begun for an older one.
 */
#include "app/controllers/media/media_insert_controller.h"

#include "app/config/api_config.h"
#include "app/config/installed_sanitizers.h"
#include "app/platform/files/file_dialogs.h"
#include "app/services/account/auth_required_exception.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/media/image_upload_service.h"
#include "app/services/media/media_insert_texts.h"
#include "app/services/media/media_upload_service.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/operation_cancelled.h"
#include "app/utils/errors/diagnostic_sanitizer.h"
#include "app/utils/network/url_origin.h"
#include "engine/thread_hand_off.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QWidget>
#include <algorithm>
#include <stdexcept>

namespace {

// Serves both the image types of pickMedia() and the manual cover, so a format added here is
// offered in both dialogs.
const FileDialogFilter kImageFilter {u"Суреттер"_s,
    {u"*.png"_s, u"*.jpg"_s, u"*.jpeg"_s, u"*.webp"_s, u"*.gif"_s, u"*.bmp"_s}};
const FileDialogFilter kVideoFilter {u"Видео"_s,
    {u"*.mp4"_s, u"*.mov"_s, u"*.m4v"_s, u"*.mkv"_s, u"*.webm"_s, u"*.avi"_s}};
const FileDialogFilter kAudioFilter {u"Аудио"_s,
    {u"*.mp3"_s, u"*.m4a"_s, u"*.aac"_s, u"*.wav"_s, u"*.ogg"_s, u"*.flac"_s, u"*.opus"_s}};

// Keeps a blank optional field out of the request instead of sending it as an empty text: "  12 "
// gives "12", and "   " gives none.
std::optional<QString> trimmedOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// The whole file, read on a worker; empty when it cannot be read.
QCoro::Task<QByteArray> readWholeFile(QString path)
{
    // The path is captured by value, so the worker reads its own copy and shares nothing with the
    // waiting coroutine.
    auto reading = threadHandOff::run([path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    });
    const QByteArray bytes = co_await std::move(reading);
    co_return bytes;
}

// Outlives the controller that started it: the player is kept by the task.
QCoro::Task<> disposeOf(std::shared_ptr<VideoPlayer> player)
{
    QCoro::Task<> disposing = player->dispose();
    co_await std::move(disposing);
}

// Validation stops a submit with its own message, without the upload failure's prefix.
class ValidationFailure : public UserError {
public:
    using UserError::UserError;
};

// The text a failure shows after "Жүктеу қатесі: ": a failure with a message reads "Exception: " and it.
QString failureText(const std::exception &error)
{
    // The runtime type decides the wording: a UserError carries a message meant for the user,
    // while the what() text of other exceptions goes through the sanitizer first.
    if (const auto *user = dynamic_cast<const UserError *>(&error))
        return MediaInsertTexts::exceptionPrefix + user->message();
    return sanitizeUserVisibleError(QString::fromUtf8(error.what()));
}

} // namespace

MediaInsertController::MediaInsertController(Dependencies dependencies, MediaInsertOptions options, QObject *parent)
    : QObject(parent)
    , m_dependencies(std::move(dependencies))
    , m_options(std::move(options))
{
    // Has to come before the selection below, because first() on an empty list is undefined.
    if (m_options.allowedTypes.isEmpty())
        throw std::invalid_argument("the media insert dialog needs at least one type");
    // An initial type that is not allowed gives way to the first allowed one: with InlineImage and
    // Video allowed and Thumbnail asked for, InlineImage is selected.
    m_selectedType = m_options.allowedTypes.contains(m_options.initialType) ? m_options.initialType
                                                                            : m_options.allowedTypes.first();
}

MediaInsertController::~MediaInsertController()
{
    // Does nothing when the dialog has already closed the controller, since close() returns early
    // on its second call.
    close();
}

void MediaInsertController::setDialogParent(QWidget *parent)
{
    m_dialogParent = parent;
}

bool MediaInsertController::isAudioUpload() const
{
    // Depends on the options alone, not on the selected type. Audio is picked and uploaded under
    // MediaInsertType::Video, so callers that care about the type test it as well.
    return effectiveUploadMediaType() == u"audio"_s;
}

QString MediaInsertController::effectiveUploadMediaType() const
{
    // Reduces the option to exactly two values: " Audio " becomes "audio", while an empty or
    // unknown text becomes "video".
    return m_options.uploadMediaType.trimmed().toLower() == u"audio"_s ? u"audio"_s : u"video"_s;
}

bool MediaInsertController::useAdvancedVideoPublishing() const
{
    return m_options.enableVideoPublishingWorkflow && m_selectedType == MediaInsertType::Video;
}

bool MediaInsertController::showLibraryMetadataControls() const
{
    // The option alone is not enough: with an image type selected the library form stays off, and
    // with it the categories and the validation in uploadVideo().
    return m_options.enableLibraryMetadata && m_selectedType == MediaInsertType::Video;
}

QCoro::Task<> MediaInsertController::open()
{
    co_await loadMediaCategories();
}

QCoro::Task<> MediaInsertController::loadMediaCategories()
{
    if (!showLibraryMetadataControls() || !m_shown)
        co_return;
    // Taken before the first wait, as it turns null when the controller is destroyed while this
    // coroutine is suspended.
    QPointer self = this;
    m_isLoadingCategories = true;
    refresh();
    QList<MediaCategoryOption> categories;
    try {
        auto fetching = m_dependencies.media->fetchCategories(effectiveUploadMediaType());
        categories = co_await std::move(fetching);
    } catch (const std::exception &error) {
        // A failed fetch is only logged. The list stays empty, the code below still clears the
        // loading flag, and the dialog remains usable without categories.
        qWarning().noquote() << "Media categories failed:" << sanitizeDiagnosticText(QString::fromUtf8(error.what()));
    }
    if (!self || !m_shown)
        co_return;
    m_mediaCategories = categories;
    // A choice that is still in the list survives the load; otherwise the first category is taken.
    // With ids 3 and 7, a selected 7 stays, while no selection or a 5 becomes 3.
    const bool known = std::any_of(categories.begin(), categories.end(),
        [this](const MediaCategoryOption &option) { return option.id == m_selectedMediaCategoryId; });
    if (!categories.isEmpty() && !known)
        m_selectedMediaCategoryId = categories.first().id;
    m_isLoadingCategories = false;
    refresh();
}

QString MediaInsertController::suggestVideoTitle(const QString &fileName)
{
    QString name = fileName.trimmed();
    if (name.isEmpty())
        return MediaInsertTexts::newVideoTitle;
    // Only the last extension goes, and a leading dot is not taken for one: "my_cool--clip.v2.mp4"
    // ends as "my cool clip.v2", while ".mp4" stays as it is.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0)
        name.truncate(dot);
    static const QRegularExpression runs(u"[_-]+"_s);
    return name.replace(runs, u" "_s).trimmed();
}

QCoro::Task<> MediaInsertController::pickMedia(MediaInsertType type)
{
    // Refused during an upload, because uploadVideo() and uploadImage() work from m_picked and the
    // selected type.
    if (m_isUploading || !m_shown)
        co_return;
    QPointer self = this;
    m_selectedType = type;
    // The error, progress, manual cover and frames belong to the previous pick, so they are
    // cleared before the file dialog opens, even if it is then cancelled.
    m_errorText.reset();
    m_uploadProgress.reset();
    m_manualCoverBytes.reset();
    m_manualCoverName.reset();
    m_thumbnailCandidates.clear();
    m_selectedThumbnailIndex = 0;
    refresh();

    const bool video = type == MediaInsertType::Video;
    const FileDialogFilter filter = !video ? kImageFilter : isAudioUpload() ? kAudioFilter : kVideoFilter;
    OpenFileRequest request {filter.label, {filter}, {}};
    auto opening = m_dependencies.fileDialogs.openFile(m_dialogParent, std::move(request));
    const std::optional<QString> path = co_await std::move(opening);
    // A cancelled dialog ends here without advancing the generation, so work still running for the
    // earlier pick keeps its claim.
    if (!self || !m_shown || !path || path->isEmpty())
        co_return;
    PickedMediaFile picked {*path, QFileInfo(*path).fileName(), {}};
    if (video) {
        // Audio and video stay on disk: the upload reads them while it sends.
        if (QFileInfo(*path).size() <= 0 || !QFileInfo(*path).isReadable()) {
            m_errorText = MediaInsertTexts::fileUnreadable;
            refresh();
            co_return;
        }
    } else {
        picked.bytes = co_await readWholeFile(*path);
        if (!self || !m_shown)
            co_return;
        // readWholeFile() answers empty both for a failed read and for an empty file, and both get
        // the same message.
        if (picked.bytes.isEmpty()) {
            m_errorText = MediaInsertTexts::fileUnreadable;
            refresh();
            co_return;
        }
    }
    // Advanced only once the file has proved usable. Later steps compare their number with the
    // member to learn whether a newer pick has replaced theirs.
    const quint64 pick = ++m_pickGeneration;
    m_picked = picked;
    // A title the user has typed is kept; the file name only fills a blank one.
    if (video && m_title.trimmed().isEmpty())
        m_title = suggestVideoTitle(picked.name);
    if (video && !isAudioUpload()) {
        co_await prepareVideoPreview();
        // Preparing the preview waits for the player, and another pick may have finished
        // meanwhile; frames for the old one would then be wasted work.
        if (!self || !m_shown || pick != m_pickGeneration)
            co_return;
        co_await generateVideoThumbnailCandidates(pick);
        co_return;
    }
    // Images and audio have no video preview, so a player left from an earlier video is released
    // here.
    disposeVideoController();
    refresh();
}

void MediaInsertController::disposeVideoController()
{
    // The member is emptied before the asynchronous disposal starts, so no other method can reach
    // a player that is being torn down.
    std::shared_ptr<VideoPlayer> old = std::exchange(m_videoPlayer, nullptr);
    m_isVideoReady = false;
    if (old)
        GlobalErrorHandler::startGuarded(disposeOf(std::move(old)));
}

QCoro::Task<> MediaInsertController::prepareVideoPreview()
{
    // Runs before the checks, so the old player goes even when the current pick needs no preview.
    disposeVideoController();
    if (m_picked.isEmpty() || m_selectedType != MediaInsertType::Video || isAudioUpload())
        co_return;
    QPointer self = this;
    // A pick without a path is previewed from its staged copy.
    const std::optional<QString> path = m_dependencies.preparation->resolveVideoPath(m_picked);
    if (path && m_picked.path.isEmpty()) {
        m_picked.path = *path;
        // With the path recorded the bytes are no longer needed, and a whole video is not kept in
        // memory beside its file.
        m_picked.bytes.clear();
    }
    try {
        // A missing path, player factory or player is thrown, so it takes the same route as a
        // player that fails to initialize.
        if (!path || !m_dependencies.videoPlayers)
            throw std::runtime_error("no preview");
        const std::shared_ptr<VideoPlayer> player = m_dependencies.videoPlayers(QUrl::fromLocalFile(*path));
        if (!player)
            throw std::runtime_error("no player");
        // Stored before the wait, so that close() or a newer pick can find this player and dispose
        // of it while it is still initializing.
        m_videoPlayer = player;
        co_await player->initialize();
        if (!self || !m_shown)
            co_return;
        player->setLooping(true);
        // The member may hold another pick's player by now, and readiness must not be claimed on
        // its behalf.
        if (m_videoPlayer == player)
            m_isVideoReady = true;
    } catch (const std::exception &) {
        if (!self || !m_shown)
            co_return;
        // A failed preview does not undo the pick: m_picked stays, so the file can still be
        // submitted.
        m_isVideoReady = false;
        m_errorText = MediaInsertTexts::previewFailed;
    }
    refresh();
}

QCoro::Task<> MediaInsertController::generateVideoThumbnailCandidates(quint64 pick)
{
    if (m_selectedType != MediaInsertType::Video || isAudioUpload() || m_picked.isEmpty())
        co_return;
    QPointer self = this;
    m_isGeneratingThumbnails = true;
    refresh();
    // Without a player the length is unknown, and ten seconds are assumed for placing the frames.
    const std::chrono::milliseconds duration
        = m_videoPlayer ? m_videoPlayer->duration() : std::chrono::milliseconds(10000);
    QList<QByteArray> frames = co_await m_dependencies.preparation->generateThumbnails(m_picked, duration);
    if (!self || !m_shown)
        co_return;
    // Frames of an earlier pick are dropped: a newer pick owns the strip.
    if (pick == m_pickGeneration && !frames.isEmpty()) {
        m_thumbnailCandidates = frames;
        // With three or more frames the third is preselected, which is the middle one of five;
        // with one or two it is the first, so the index stays in range.
        m_selectedThumbnailIndex = frames.size() >= 3 ? 2 : 0;
    }
    // An outdated run leaves the flag alone, because it now speaks for the newer pick's frames.
    if (pick == m_pickGeneration)
        m_isGeneratingThumbnails = false;
    refresh();
}

void MediaInsertController::toggleVideoPlayback()
{
    if (!m_videoPlayer || !m_isVideoReady)
        return;
    if (m_videoPlayer->isPlaying())
        m_videoPlayer->pause();
    else
        m_videoPlayer->play();
    refresh();
}

QCoro::Task<> MediaInsertController::pickManualCover()
{
    if (m_isUploading || !m_shown)
        co_return;
    QPointer self = this;
    OpenFileRequest request {kImageFilter.label, {kImageFilter}, {}};
    auto opening = m_dependencies.fileDialogs.openFile(m_dialogParent, std::move(request));
    const std::optional<QString> path = co_await std::move(opening);
    if (!self || !m_shown || !path)
        co_return;
    const QByteArray bytes = co_await readWholeFile(*path);
    // A cover that cannot be read, or is empty, leaves the earlier choice in place and shows no
    // error.
    if (!self || !m_shown || bytes.isEmpty())
        co_return;
    m_manualCoverBytes = bytes;
    m_manualCoverName = QFileInfo(*path).fileName();
    refresh();
}

void MediaInsertController::removeManualCover()
{
    if (m_isUploading)
        return;
    m_manualCoverBytes.reset();
    m_manualCoverName.reset();
    refresh();
}

QCoro::Task<> MediaInsertController::cropImage()
{
    // Cropping needs the bytes in memory, which image picks have and file-based video and audio
    // picks lack. The cropper is optional, and without one the call does nothing.
    if (m_selectedType == MediaInsertType::Video || m_picked.bytes.isEmpty() || m_isUploading
        || !m_dependencies.cropper)
        co_return;
    QPointer self = this;
    // Thumbnails are cropped to 1.6, for example 800 by 500, and the other images to 16:9, for
    // example 1280 by 720.
    const double ratio = m_selectedType == MediaInsertType::Thumbnail ? 1.6 : 16.0 / 9.0;
    auto cropping = m_dependencies.cropper(m_picked.bytes, ratio);
    const std::optional<QByteArray> cropped = co_await std::move(cropping);
    if (!self || !m_shown || !cropped || cropped->isEmpty())
        co_return;
    // The crop replaces the picked bytes, so a second crop starts from the first one's outcome and
    // the upload sends the cropped picture under the same file name.
    m_picked.bytes = *cropped;
    m_errorText.reset();
    refresh();
}

void MediaInsertController::selectThumbnail(int index)
{
    // Keeps the index inside the frame list; a negative or too large one is ignored.
    if (m_isUploading || index < 0 || index >= m_thumbnailCandidates.size())
        return;
    m_selectedThumbnailIndex = index;
    refresh();
}

void MediaInsertController::selectCategory(int id)
{
    if (m_isUploading)
        return;
    m_selectedMediaCategoryId = id;
    refresh();
}

std::optional<QByteArray> MediaInsertController::selectedVideoThumbnailBytes() const
{
    if (m_thumbnailCandidates.isEmpty())
        return std::nullopt;
    if (m_selectedThumbnailIndex >= 0 && m_selectedThumbnailIndex < m_thumbnailCandidates.size())
        return m_thumbnailCandidates[m_selectedThumbnailIndex];
    // An index outside the list falls back to the first frame, so a non-empty list gives a cover.
    return m_thumbnailCandidates.first();
}

std::optional<QByteArray> MediaInsertController::selectedLibraryCoverBytes() const
{
    // The user's own cover wins over the frames. Audio has no frames to fall back on, so without a
    // manual cover it has none.
    if (m_manualCoverBytes && !m_manualCoverBytes->isEmpty())
        return m_manualCoverBytes;
    if (isAudioUpload())
        return std::nullopt;
    return selectedVideoThumbnailBytes();
}

QString MediaInsertController::selectedLibraryCoverFileName() const
{
    if (m_manualCoverName && !m_manualCoverName->trimmed().isEmpty())
        return m_manualCoverName->trimmed();
    const QString millis = QString::number(m_dependencies.clock.nowUtcMs());
    if (isAudioUpload())
        return m_manualCoverName ? *m_manualCoverName : u"audio_cover_"_s + millis + u".jpg"_s;
    // A frame has no file name of its own, so one is made from the clock, such as
    // video_cover_1700000000000.jpg.
    return u"video_cover_"_s + millis + u".jpg"_s;
}

std::optional<QString> MediaInsertController::validateLibraryMediaFields(const QString &trimmedTitle) const
{
    // The rules run in a fixed order and the first failure is reported: title, cover, missing
    // address, invalid address. Audio needs only the title.
    if (trimmedTitle.isEmpty())
        return isAudioUpload() ? MediaInsertTexts::audioTitleMissing : MediaInsertTexts::videoTitleMissing;
    if (isAudioUpload())
        return std::nullopt;
    if (!selectedLibraryCoverBytes())
        return MediaInsertTexts::thumbnailRequired;
    if (m_youtube.trimmed().isEmpty())
        return MediaInsertTexts::youtubeMissing;
    if (!normalizedYoutubeUrl())
        return MediaInsertTexts::youtubeInvalid;
    return std::nullopt;
}

std::optional<QString> MediaInsertController::normalizeYouTubeUrl(const QString &text) const
{
    QString value = text.trimmed();
    if (value.isEmpty())
        return std::nullopt;
    // An address typed without a scheme is completed first, since the host can only be parsed from
    // a full address.
    if (!value.startsWith(u"http://"_s) && !value.startsWith(u"https://"_s))
        value = u"https://"_s + value;
    const std::optional<QUrl> url = urlOrigin::parse(value);
    if (!url || !url->isValid())
        return std::nullopt;
    const QString host = url->host().toLower();
    const ApiSettings &settings = m_dependencies.api.settings();
    for (const QString &platform :
        {settings.videoPlatformHost, settings.videoPlatformShortHost, settings.videoPlatformEmbedHost}) {
        if (!platform.isEmpty() && (host == platform || host.endsWith(u'.' + platform)))
            return urlOrigin::toText(*url);
    }
    return std::nullopt;
}

QString MediaInsertController::normalizeImageUrl(const QString &text) const
{
    const QString value = text.trimmed();
    if (value.isEmpty() || value.startsWith(u"https://"_s))
        return value;
    if (value.startsWith(u"http://"_s)) {
        // Plain http only for the developer's own machine, judged by the parsed host.
        const std::optional<QUrl> parsed = urlOrigin::parse(value);
        if (parsed && urlOrigin::isLoopbackHost(parsed->host()))
            return value;
        return u"https://"_s + value.mid(7);
    }
    // Tested before the relative case, because such an address also starts with a slash and would
    // otherwise be glued to the base address.
    if (value.startsWith(u"//"_s))
        return u"https:"_s + value;
    // Relative answers are joined with exactly one added slash when they lack it: "img/1.png"
    // becomes the base followed by "/img/1.png".
    return m_dependencies.api.primaryBaseUrl() + (value.startsWith(u'/') ? value : u'/' + value);
}

QCoro::Task<> MediaInsertController::submit()
{
    if (m_isUploading || !m_shown)
        co_return;
    if (m_picked.isEmpty()) {
        m_errorText = MediaInsertTexts::nothingPicked;
        refresh();
        co_return;
    }
    QPointer self = this;
    // Set before the first wait, so a second submit is turned away while the token is still being
    // resolved.
    m_isUploading = true;
    m_errorText.reset();
    m_uploadProgress.reset();
    refresh();
    try {
        // Without a resolver an empty answer is awaited instead, which leads to the same sign-in
        // message as a missing token.
        auto resolving = m_options.tokenResolver ? m_options.tokenResolver()
                                                 : []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }();
        const std::optional<QString> token = co_await std::move(resolving);
        if (!self || !m_shown)
            co_return;
        if (!token || token->trimmed().isEmpty())
            throw AuthRequiredException(u"Authorization required"_s);
        std::optional<MediaInsertResult> result;
        if (m_selectedType == MediaInsertType::Video)
            result = co_await uploadVideo(*token);
        else
            result = co_await uploadImage(*token);
        if (!self || !m_shown || !result)
            co_return;
        // Cleared before the signal, because the dialog closes on it and may take this object
        // along; nothing touches the members afterwards.
        m_isUploading = false;
        refresh();
        emit completed(*result);
        co_return;
    } catch (const OperationCancelled &) {
        // The upload methods throw this when the controller has gone or closed, so there is no one
        // to show an error to and no state worth resetting.
        co_return;
    } catch (const AuthRequiredException &) {
        if (self && m_shown)
            m_errorText = MediaInsertTexts::signInAgain;
    } catch (const ValidationFailure &failure) {
        // This handler must stay ahead of the general one, which would add the upload failure's
        // prefix to a plain form message.
        if (self && m_shown)
            m_errorText = failure.message();
    } catch (const std::exception &error) {
        if (self && m_shown)
            m_errorText = MediaInsertTexts::uploadErrorPrefix + failureText(error);
    }
    if (!self || !m_shown)
        co_return;
    // Reached after a failure with the dialog still open. The pick and the fields are kept, so the
    // user can correct them and submit again.
    m_isUploading = false;
    refresh();
}

QCoro::Task<MediaInsertResult> MediaInsertController::uploadVideo(QString token)
{
    QPointer self = this;
    DesktopVideoPreparation *preparation = m_dependencies.preparation.get();
    // The callback holds the guarded pointer rather than this, so a report arriving after the
    // dialog has gone is ignored.
    auto preparing = preparation->prepareUploadPayload(m_picked, [self] {
        if (self && self->m_shown) {
            self->m_isTranscoding = true;
            self->refresh();
        }
    });
    PreparedVideoUploadPayload payload = co_await std::move(preparing);
    if (!self || !m_shown) {
        // The payload has to be disposed of on every way out: here, on failed validation, on a
        // failed upload and on success. A new exit needs the same call.
        payload.dispose();
        throw OperationCancelled();
    }
    m_isTranscoding = false;
    refresh();
    // The fields are read after the preparation, so edits made during that wait still count.
    const QString title = m_title.trimmed();
    if (showLibraryMetadataControls()) {
        if (const std::optional<QString> message = validateLibraryMediaFields(title)) {
            payload.dispose();
            throw ValidationFailure(*message);
        }
    }
    MediaUploadRequest request;
    request.token = token;
    request.filePath = payload.filePath;
    request.bytes = payload.bytes;
    request.fileName = payload.fileName;
    request.mediaType = effectiveUploadMediaType();
    request.title = title;
    request.topic = m_topic.trimmed();
    request.introduction = m_introduction.trimmed();
    request.articleId = trimmedOrNone(m_article);
    // Audio is sent without a platform address whatever the field holds, and for video an address
    // that fails normalization is left out.
    request.youtubeUrl = isAudioUpload() ? std::nullopt : normalizedYoutubeUrl();
    request.mediaCategoryId = m_selectedMediaCategoryId;
    const std::optional<QByteArray> cover = selectedLibraryCoverBytes();
    request.coverBytes = cover;
    request.coverFileName = selectedLibraryCoverFileName();
    request.cancellation = m_cancellation;
    request.onProgress = [self](const MediaVideoUploadProgress &report) {
        if (self && self->m_shown) {
            self->m_uploadProgress = report;
            self->refresh();
        }
    };
    // Kept aside because the request is moved into the upload, and the result may need the address
    // later.
    const std::optional<QString> fieldYoutube = request.youtubeUrl;
    const QString pickedName = m_picked.name;
    MediaVideoUploadResult uploaded;
    try {
        auto uploading = m_dependencies.media->uploadMedia(std::move(request));
        uploaded = co_await std::move(uploading);
    } catch (...) {
        payload.dispose();
        throw;
    }
    payload.dispose();
    // The controller may have gone during the upload, so the result is built from locals and the
    // server's answer alone; submit() makes the check before using it.
    MediaInsertResult result;
    result.type = MediaInsertType::Video;
    result.url = uploaded.url;
    result.mediaType = uploaded.mediaType.isEmpty() ? u"video"_s : uploaded.mediaType;
    result.title = uploaded.title;
    result.topic = uploaded.topic;
    result.introduction = uploaded.introduction;
    result.articleId = uploaded.articleId;
    result.articleTitle = uploaded.articleTitle;
    result.articleSummary = uploaded.articleSummary;
    result.articleThumbnailUrl = uploaded.articleThumbnailUrl;
    result.thumbnailUrl = uploaded.thumbnailUrl;
    result.thumbnailBytes = cover;
    // The server's address takes precedence, and the one from the form fills in when the answer
    // has none.
    result.youtubeUrl = uploaded.youtubeUrl ? uploaded.youtubeUrl : fieldYoutube;
    result.tencentUrl = uploaded.tencentUrl;
    result.mediaId = uploaded.mediaId;
    result.mediaCategoryId = uploaded.mediaCategoryId;
    result.mediaCategoryName = uploaded.mediaCategoryName;
    result.previewUrl = uploaded.previewUrl;
    result.previewKind = uploaded.previewKind;
    result.fileName = pickedName;
    co_return result;
}

QCoro::Task<MediaInsertResult> MediaInsertController::uploadImage(QString token)
{
    QPointer self = this;
    const MediaInsertType type = m_selectedType;
    const QString name = m_picked.name;
    std::optional<QString> fileName;
    if (!name.isEmpty())
        fileName = name;
    // Arguments and the task are named: g++ 12 destroys temporaries of an awaited call's arguments twice.
    auto uploading = m_dependencies.images->uploadImage(m_picked.bytes, fileName, token);
    const std::optional<QString> answer = co_await std::move(uploading);
    // Needed before normalizeImageUrl() below, which reads the members of this object.
    if (!self || !m_shown)
        throw OperationCancelled();
    // An upload answered without an address counts as failed, since there would be nothing to
    // insert.
    if (!answer || answer->trimmed().isEmpty())
        throw UserError(MediaInsertTexts::imageNotUploaded);
    MediaInsertResult result;
    result.type = type;
    result.url = normalizeImageUrl(*answer);
    result.fileName = name;
    co_return result;
}

void MediaInsertController::close()
{
    if (!m_shown)
        return;
    // Lowered first, so work that resumes during the steps below finds the dialog closed and
    // changes nothing.
    m_shown = false;
    m_cancellation.cancel();
    disposeVideoController();
    m_dependencies.preparation->removeLeftovers();
    m_dependencies.images->dispose();
    m_dependencies.media->dispose();
}
