#pragma once

#include "app/models/media/media_category_option.h"
#include "app/models/media/media_video_upload_result.h"
#include "app/platform/http/http_client.h"
#include "app/utils/async/cancellation.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class ApiConfig;
class Clock;

// One audio or video upload with its library metadata.
struct MediaUploadRequest {
    QString token;
    // The media file on disk, read while it is sent; when empty, `bytes` are sent.
    QString filePath {};
    QByteArray bytes {};
    std::optional<QString> fileName {};
    // "audio" (any case, blanks around it) or anything else for video.
    QString mediaType {};
    // Called at each of the four stages.
    std::function<void(const MediaVideoUploadProgress &)> onProgress {};
    std::optional<QString> title {};
    std::optional<QString> topic {};
    std::optional<QString> introduction {};
    std::optional<QString> articleId {};
    std::optional<QString> youtubeUrl {};
    std::optional<int> mediaCategoryId {};
    std::optional<QByteArray> coverBytes {};
    std::optional<QString> coverFileName {};
    // Cancelling it aborts the transfer, which then throws OperationCancelled.
    CancellationToken cancellation {};
};

// The client of the back end's media library: uploads with progress stages, and the configured categories.
// The owner hands it the client chain to the back end and disposes of it when its screen closes.
class MediaUploadService {
public:
    static inline const QString kUploadPath = QStringLiteral("/api/media/upload");
    static inline const QString kCategoriesPath = QStringLiteral("/api/media/categories");
    static inline const QString kMediaPath = QStringLiteral("/api/media/");

    struct Context {
        std::shared_ptr<HttpClient> client;
        const ApiConfig &api;
        Clock &clock;
        // The stored access token, asked for by the category list; null or none sends no token.
        std::function<QCoro::Task<std::optional<QString>>()> storedToken {};
    };

    explicit MediaUploadService(Context context);

    // Closes the client: later calls fail.
    void dispose();

    // Throws AuthRequiredException for a blank token (before any report) and for 401 or 403; UserError naming
    // the kind and the status (server text sanitised) for other failing statuses. HTTP failures pass through.
    QCoro::Task<MediaVideoUploadResult> uploadMedia(MediaUploadRequest request);
    // The categories of the media type, in the server's order; throws UserError for a failing status.
    QCoro::Task<QList<MediaCategoryOption>> fetchCategories(QString mediaType);
    // Deletes one library item. A blank id fails before any request; no token (given or stored) and 401 or 403
    // throw AuthRequiredException; another failing status throws UserError with the status and the server's
    // text (sanitised; the raw body goes to the log only).
    QCoro::Task<> deleteMediaUpload(QString mediaId, std::optional<QString> authToken);

    // "audio" when the trimmed, lower-cased text is "audio", else "video".
    static QString normalizeMediaType(const QString &mediaType);

private:
    QString resolveFilename(const std::optional<QString> &fileName, const QString &mediaType) const;

    Context m_context;
};
