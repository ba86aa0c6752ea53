/*
 * Folds one server record into a known upload, works out the publish state of each video platform,
 * and reduces titles and ids to comparable forms. mergeServerState reads addresses through the
 * sanitizer, filters the two platform addresses, and then passes the merged addresses with the
 * status and error to resolvePlatformResults. The changes are applied through copyWith, so the
 * given item stays as it was. Nothing is remembered between calls except compiled patterns, and
 * deciding whether a merge changed anything is left to callers through itemsEqual.
 */
#include "app/services/media/uploaded_media_merge.h"

#include "app/config/installed_sanitizers.h"

#include <QRegularExpression>
#include <QUrl>
#include <cmath>

using namespace Qt::StringLiterals;

namespace UploadedMediaMerge {

namespace {

// The member's value as trimmed text; none when it is missing, null or trims to nothing.
std::optional<QString> textOf(const ordered_json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    const std::optional<QString> text = json::toString(*found);
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

// Reads an address member and resolves it against the site origin. A value that the sanitizer
// refuses or empties counts as missing, so callers can fall back with a plain test of the
// optional.
std::optional<QString> cleanAsset(const ordered_json &object, const char *key, const QString &siteOrigin)
{
    const std::optional<QString> text = textOf(object, key);
    if (!text)
        return std::nullopt;
    std::optional<QString> clean = sanitizeNetworkUrl(*text, siteOrigin, RelativeUrl::PrependBase);
    if (clean && clean->trimmed().isEmpty())
        return std::nullopt;
    return clean;
}

// Absent keeps the item's; present clears to "" when it is null or blank.
std::optional<QString> articleField(const ordered_json &object, const char *key, const QString *siteOrigin)
{
    if (!object.contains(key))
        return std::nullopt;
    // A null siteOrigin selects plain text; otherwise the member is an address. An address the
    // sanitizer refuses also clears the field, because cleanAsset gives none for it while the
    // member is present.
    const std::optional<QString> text = siteOrigin ? cleanAsset(object, key, *siteOrigin) : textOf(object, key);
    return text.value_or(QString());
}

// Accepts whole numbers, fractions and numeric text: 7, 6.6 and " 7 " all give 7. Null and text
// that is not a whole number give none.
std::optional<int> parseNullableInt(const ordered_json &value)
{
    if (value.is_null())
        return std::nullopt;
    if (value.is_number_integer())
        return int(value.get<qint64>());
    if (value.is_number())
        return int(std::llround(value.get<double>()));
    const std::optional<QString> text = json::toString(value);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const int parsed = text->trimmed().toInt(&ok);
    return ok ? std::optional<int>(parsed) : std::nullopt;
}

bool isBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

QString platformName(MediaVideoPlatform platform)
{
    return platform == MediaVideoPlatform::Youtube ? u"YouTube"_s : u"Tencent"_s;
}

// Each word starts with a space because it is appended straight to the platform name, as in
// "YouTube дайын".
QString statusWord(MediaVideoPublishStatus status)
{
    switch (status) {
    case MediaVideoPublishStatus::Pending:
        return u" кезекте"_s;
    case MediaVideoPublishStatus::InProgress:
        return u" жарияланып жатыр"_s;
    case MediaVideoPublishStatus::Succeeded:
        return u" дайын"_s;
    // Leaves the switch for the final return, which also serves a value outside the enumerators.
    // Without a default label, compilers can warn when a new status is not handled here.
    case MediaVideoPublishStatus::Failed:
        break;
    }
    return u" жарияланбады"_s;
}

} // namespace

std::optional<QString> sanitizePlatformUrl(
    const std::optional<QString> &url, const std::optional<QString> &fallbackMediaUrl, const QString &siteOrigin)
{
    if (isBlank(url))
        return std::nullopt;
    const QString trimmed = url->trimmed();
    // The fallback is the back end's own copy, so the same address in a platform field does not
    // show that the platform has the video.
    if (fallbackMediaUrl && !fallbackMediaUrl->trimmed().isEmpty() && fallbackMediaUrl->trimmed() == trimmed)
        return std::nullopt;
    const QUrl parsed(trimmed);
    const QString host = parsed.isValid() ? parsed.host().toLower() : QString();
    const QString path = parsed.isValid() ? parsed.path().toLower() : QString();
    const QString originHost = QUrl(siteOrigin).host().toLower();
    // The path rules apply only on the site's own host: "/uploads/media/a.mp4" there gives none,
    // while the same path on another host is kept. An address that does not parse has an empty
    // host, so it cannot match and comes back trimmed.
    if (originHost.isEmpty() || host != originHost)
        return trimmed;
    if (path.contains(u"/api/mediafile/"_s) || path.startsWith(u"/uploads/media/"_s)
        || path.contains(u"/video/stream"_s))
        return std::nullopt;
    return trimmed;
}

// Rebuilds one result per known platform: those already in results, in order of first appearance,
// then YouTube and Tencent if an address is known for them. With no earlier results, a YouTube
// address and the status "tencentfailed", the answer is a single succeeded YouTube entry; Tencent
// is not added, because a status alone does not introduce a platform.
QList<MediaVideoPlatformResult> resolvePlatformResults(const QList<MediaVideoPlatformResult> &results,
    const std::optional<QString> &errorMessage, const std::optional<QString> &status,
    const std::optional<QString> &tencentUrl, const std::optional<QString> &youtubeUrl)
{
    QList<MediaVideoPlatform> platforms;
    QHash<int, MediaVideoPublishStatus> existing;
    for (const MediaVideoPlatformResult &result : results) {
        // For a repeated platform the last status wins, since insert overwrites, while its
        // position stays that of the first entry.
        existing.insert(int(result.platform), result.status);
        if (!platforms.contains(result.platform))
            platforms.append(result.platform);
    }
    if (!isBlank(youtubeUrl) && !platforms.contains(MediaVideoPlatform::Youtube))
        platforms.append(MediaVideoPlatform::Youtube);
    if (!isBlank(tencentUrl) && !platforms.contains(MediaVideoPlatform::Tencent))
        platforms.append(MediaVideoPlatform::Tencent);
    // Here results is empty as well, because each of its entries would have added a platform.
    if (platforms.isEmpty())
        return results;
    const QString statusKey = status.value_or(QString()).trimmed().toLower();
    const QString errorKey = errorMessage.value_or(QString()).trimmed().toLower();
    QList<MediaVideoPlatformResult> resolved;
    for (MediaVideoPlatform platform : platforms) {
        const bool youtube = platform == MediaVideoPlatform::Youtube;
        const std::optional<QString> &url = youtube ? youtubeUrl : tencentUrl;
        const QString name = youtube ? u"youtube"_s : u"tencent"_s;
        // The Pending default does not survive: a platform without an earlier result got in
        // through its address, and the next test turns it into Succeeded.
        MediaVideoPublishStatus next = existing.value(int(platform), MediaVideoPublishStatus::Pending);
        // The first matching rule wins, so a known address outweighs any failure status. A
        // "warning" fails a platform only if the error names it or is empty: with "youtube quota"
        // and no addresses, YouTube becomes Failed and Tencent keeps its earlier status. An
        // unrecognised status also keeps the earlier one.
        if (!isBlank(url))
            next = MediaVideoPublishStatus::Succeeded;
        else if ((youtube && statusKey == u"youtubefailed"_s) || (!youtube && statusKey == u"tencentfailed"_s))
            next = MediaVideoPublishStatus::Failed;
        else if (statusKey == u"warning"_s && (errorKey.contains(name) || errorKey.isEmpty()))
            next = MediaVideoPublishStatus::Failed;
        else if (statusKey == u"uploading"_s)
            next = MediaVideoPublishStatus::InProgress;
        else if (statusKey == u"pending"_s || statusKey == u"retrypending"_s || statusKey == u"tencentsynced"_s)
            next = MediaVideoPublishStatus::Pending;
        resolved.append({platform, next, platformName(platform) + statusWord(next)});
    }
    return resolved;
}

UploadedMediaItem mergeServerState(const UploadedMediaItem &item, const ordered_json &object, const QString &siteOrigin)
{
    UploadedMediaItemChanges changes;
    // Both platform addresses are compared with the fallback the item had before this merge. A
    // filtered address becomes none, and the item's own value then stays.
    const std::optional<QString> youtube
        = sanitizePlatformUrl(cleanAsset(object, "youtubeUrl", siteOrigin), item.fallbackMediaUrl, siteOrigin);
    const std::optional<QString> tencent
        = sanitizePlatformUrl(cleanAsset(object, "vodPlayUrl", siteOrigin), item.fallbackMediaUrl, siteOrigin);
    changes.youtubeUrl = youtube ? youtube : item.youtubeUrl;
    changes.tencentUrl = tencent ? tencent : item.tencentUrl;
    const std::optional<QString> preview = cleanAsset(object, "previewUrl", siteOrigin);
    const std::optional<QString> local = cleanAsset(object, "localUrl", siteOrigin);
    // The preview address is preferred over the local one as fallback, but the local address does
    // not stand in for previewUrl itself.
    changes.fallbackMediaUrl = preview ? preview : local ? local : item.fallbackMediaUrl;
    changes.previewUrl = preview ? preview : item.previewUrl;
    // A blank or null "thumbnailUrl" counts as absent: the cover of the platform's copy stands in.
    std::optional<QString> thumbnail = cleanAsset(object, "thumbnailUrl", siteOrigin);
    if (!thumbnail)
        thumbnail = cleanAsset(object, "vodCoverUrl", siteOrigin);
    changes.thumbnailUrl = thumbnail ? thumbnail : item.thumbnailUrl;
    changes.title = textOf(object, "title").value_or(item.title);
    changes.topic = textOf(object, "topic");
    changes.introduction = textOf(object, "introduction");
    changes.mediaCategoryName = textOf(object, "mediaCategoryName");
    changes.previewKind = textOf(object, "previewKind");
    // The article members must tell "absent" from "present but empty", so that the server can
    // clear a link; textOf alone gives none for both.
    changes.articleId = articleField(object, "articleId", nullptr);
    changes.articleTitle = articleField(object, "articleTitle", nullptr);
    changes.articleSummary = articleField(object, "articleSummary", nullptr);
    changes.articleThumbnailUrl = articleField(object, "articleThumbnailUrl", &siteOrigin);
    changes.courseId = UploadedMediaItem::readCourseId(object);
    const QString type = textOf(object, "mediaType").value_or(item.mediaType).toLower();
    // Everything other than "audio", in any letter case, is treated as video.
    changes.mediaType = type == u"audio"_s ? u"audio"_s : u"video"_s;
    if (const auto found = object.find("mediaCategoryId"); found != object.end())
        changes.mediaCategoryId = parseNullableInt(*found);
    // Unlike textOf, this keeps a present but blank status as an empty string; only a missing or
    // null member leaves it none.
    std::optional<QString> serverStatus;
    if (const auto found = object.find("status"); found != object.end() && !found->is_null())
        serverStatus = json::toString(*found).value_or(QString()).trimmed();
    const std::optional<QString> serverError = textOf(object, "errorMessage");
    // Needs the merged addresses set above: a platform address known from before still counts as
    // published when this server object leaves it out.
    changes.platformResults = resolvePlatformResults(
        item.platformResults, serverError, serverStatus, changes.tencentUrl, changes.youtubeUrl);
    changes.errorMessage = serverError;
    changes.serverStatus = serverStatus;
    return item.copyWith(changes);
}

// A field newly shown in the list has to be added here, or items that differ only in it would
// count as equal.
bool itemsEqual(const UploadedMediaItem &a, const UploadedMediaItem &b)
{
    return a.id == b.id && a.mediaType == b.mediaType && a.title == b.title && a.topic == b.topic
        && a.introduction == b.introduction && a.articleId == b.articleId && a.articleTitle == b.articleTitle
        && a.articleSummary == b.articleSummary && a.articleThumbnailUrl == b.articleThumbnailUrl
        && a.courseId == b.courseId && a.mediaCategoryId == b.mediaCategoryId
        && a.mediaCategoryName == b.mediaCategoryName && a.thumbnailUrl == b.thumbnailUrl
        && a.previewUrl == b.previewUrl && a.previewKind == b.previewKind && a.youtubeUrl == b.youtubeUrl
        && a.tencentUrl == b.tencentUrl && a.fallbackMediaUrl == b.fallbackMediaUrl && a.serverStatus == b.serverStatus
        && a.errorMessage == b.errorMessage && a.platformBadges == b.platformBadges
        && a.platformResults == b.platformResults;
}

QString normalizeTitle(const QString &text)
{
    // The pattern names lower-case letters only, so lowering has to come first or capitals would
    // be removed. "Сабақ 1: Audio" becomes "сабақ1audio".
    static const QRegularExpression outside(u"[^0-9a-zа-яёәғқңөұүһі]"_s);
    return text.toLower().remove(outside);
}

void addMediaIdCandidates(QSet<QString> &ids, const QList<std::optional<QString>> &values)
{
    // Not anchored, so a GUID is also found in the middle of an address or a file name.
    static const QRegularExpression guid(
        u"[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}"_s);
    for (const std::optional<QString> &value : values) {
        if (isBlank(value))
            continue;
        const QString trimmed = value->trimmed();
        if (!trimmed.startsWith(u"http"_s) && trimmed.size() <= 64)
            ids.insert(trimmed.toLower());
        // Runs for short values too. A bare GUID has 36 characters and is added by both steps, but
        // both lower its case, so the set holds it once.
        for (const QRegularExpressionMatch &match : guid.globalMatch(trimmed))
            ids.insert(match.captured().toLower());
    }
}

} // namespace UploadedMediaMerge
