/*
 * Turns the result of a finished upload into the item the media hub lists. uploadedItem()
 * normalizes the addresses, refuses a result that has none, and fills gaps in id, title and cover;
 * resolveThumbnailUrl() supplies the cover address and can also be called by itself. The functions
 * keep no state: the time comes from the clock and the hosts from the settings passed in.
 */
#include "app/controllers/media/media_upload_registration.h"

#include "app/config/installed_sanitizers.h"
#include "app/services/media/uploaded_media_merge.h"
#include "app/utils/async/clock.h"

#include <QDebug>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace MediaUploadRegistration {

namespace {

// An absent address stays absent, and a relative one is completed with the primary base address.
std::optional<QString> normalized(const std::optional<QString> &value, const ApiSettings &settings)
{
    if (!value)
        return std::nullopt;
    return sanitizeNetworkUrl(*value, settings.primaryBaseUrl, RelativeUrl::PrependBase);
}

std::optional<QString> trimmed(const std::optional<QString> &value)
{
    return value ? std::optional<QString>(value->trimmed()) : std::nullopt;
}

bool blank(const std::optional<QString> &value)
{
    // Absent, empty and whitespace-only texts all count as missing, so the fallbacks below treat
    // them alike.
    return !value || value->trimmed().isEmpty();
}

bool isExactlyAudio(const MediaInsertResult &result)
{
    return result.mediaType == u"audio"_s;
}

QString youtubeVideoId(const QUrl &url, const ApiSettings &settings)
{
    // Three address forms are tried in turn: "?v=abc123", then "/abc123" on the short host, then
    // "/shorts/abc123". Each gives "abc123", and an empty id means none matched.
    QString id = QUrlQuery(url).queryItemValue(u"v"_s, QUrl::FullyDecoded).trimmed();
    const QStringList segments = url.path().split(u'/', Qt::SkipEmptyParts);
    if (id.isEmpty() && url.host().toLower().contains(settings.videoPlatformShortHost) && !segments.isEmpty())
        id = segments.first();
    if (id.isEmpty()) {
        const qsizetype at = segments.indexOf(u"shorts"_s);
        // An address that ends in "/shorts" has no segment after it, and the check keeps the read
        // inside the list.
        if (at >= 0 && at + 1 < segments.size())
            id = segments.at(at + 1);
    }
    return id;
}

} // namespace

std::optional<QString> resolveThumbnailUrl(const MediaInsertResult &result, const ApiSettings &settings)
{
    // The upload's own cover comes first; the video platform's still is only used when there is
    // none.
    const std::optional<QString> own = normalized(result.thumbnailUrl, settings);
    if (!blank(own)) {
        qDebug().noquote() << "[MediaHub] upload cover from the dialog";
        return own;
    }
    const std::optional<QString> youtube = normalized(result.youtubeUrl, settings);
    if (!blank(youtube)) {
        const QUrl url(*youtube);
        if (url.isValid()) {
            const QString id = youtubeVideoId(url, settings);
            if (!id.isEmpty()) {
                qDebug().noquote() << "[MediaHub] upload cover from the video platform still";
                // The id is percent-encoded so that it stays a single path segment: a slash inside
                // it becomes %2F instead of splitting the path.
                return u"https://"_s + settings.videoStillImageHost + u"/vi/"_s
                    + QString::fromUtf8(QUrl::toPercentEncoding(id)) + u"/hqdefault.jpg"_s;
            }
        }
    }
    qDebug().noquote() << "[MediaHub] upload has no cover";
    return std::nullopt;
}

std::optional<UploadedMediaItem> uploadedItem(
    const MediaInsertResult &result, const Clock &clock, const ApiSettings &settings)
{
    // Worked out first, because the cleaning of both platform addresses takes it as input along
    // with the site's origin.
    const std::optional<QString> fallback = normalized(result.url, settings);
    const QString origin = settings.siteOriginUrl();
    const std::optional<QString> youtube
        = UploadedMediaMerge::sanitizePlatformUrl(normalized(result.youtubeUrl, settings), fallback, origin);
    const std::optional<QString> tencent
        = UploadedMediaMerge::sanitizePlatformUrl(normalized(result.tencentUrl, settings), fallback, origin);
    // One usable address of the three is enough. A preview or a cover alone does not make an item,
    // and the caller gets none.
    if (blank(youtube) && blank(tencent) && blank(fallback)) {
        const QString name = !blank(result.title) ? *result.title
            : !blank(result.fileName)            ? *result.fileName
                                                 : u"untitled"_s;
        qDebug().noquote() << "[MediaHub] upload not registered, no address:" << name;
        return std::nullopt;
    }
    const bool audio = isExactlyAudio(result);
    UploadedMediaItem item;
    // Without a server id the current UTC time in microseconds serves as one, so the item still
    // has an id to be told apart by.
    item.id = blank(result.mediaId) ? QString::number(clock.nowUtcMicros()) : result.mediaId->trimmed();
    item.mediaType = result.mediaType.trimmed().toLower() == u"audio"_s ? u"audio"_s : u"video"_s;
    // The title falls back to the file name, and then to a general label for new audio or new
    // video.
    item.title = !blank(result.title) ? result.title->trimmed()
        : !blank(result.fileName)     ? result.fileName->trimmed()
        : audio                       ? u"Жаңа аудио"_s
                                      : u"Жаңа видео"_s;
    item.uploadedAt = clock.nowLocal();
    item.topic = trimmed(result.topic);
    item.introduction = trimmed(result.introduction);
    item.articleId = trimmed(result.articleId);
    item.articleTitle = trimmed(result.articleTitle);
    item.articleSummary = trimmed(result.articleSummary);
    item.articleThumbnailUrl = normalized(result.articleThumbnailUrl, settings);
    item.mediaCategoryId = result.mediaCategoryId;
    item.mediaCategoryName = trimmed(result.mediaCategoryName);
    item.thumbnailUrl = resolveThumbnailUrl(result, settings);
    // The cover's bytes travel beside its address, so an item can carry a picture even when no
    // address was found.
    item.thumbnailBytes = result.thumbnailBytes;
    item.youtubeUrl = youtube;
    item.tencentUrl = tencent;
    item.previewUrl = normalized(result.previewUrl, settings);
    // The preview address takes over only when the upload has no address of its own.
    item.fallbackMediaUrl = fallback ? fallback : item.previewUrl;
    item.previewKind = trimmed(result.previewKind);
    item.platformBadges.append(audio ? u"Жаңа аудио"_s : u"Жаңа видео"_s);
    // The badge for the kind always comes first, and a category badge follows only when the
    // category has a name.
    if (!blank(result.mediaCategoryName))
        item.platformBadges.append(result.mediaCategoryName->trimmed());
    qDebug().noquote() << "[MediaHub] upload registered:" << item.id << item.title << item.youtubeUrl.value_or(QString())
                       << item.tencentUrl.value_or(QString()) << item.fallbackMediaUrl.value_or(QString())
                       << item.articleId.value_or(QString())
                       << (item.thumbnailBytes ? item.thumbnailBytes->size() : 0);
    return item;
}

QString snackBarMessage(const MediaInsertResult &result)
{
    return isExactlyAudio(result) ? u"Аудио жүктелді"_s : u"Видео жүктелді"_s;
}

} // namespace MediaUploadRegistration
