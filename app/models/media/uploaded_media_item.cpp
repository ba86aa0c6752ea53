#include "app/models/media/uploaded_media_item.h"

#include "app/config/api_settings.h"
#include "app/config/installed_sanitizers.h"
#include "app/models/articles/article_values.h"

#include <QUrl>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

bool isNonBlank(const std::optional<QString> &text)
{
    return text && !text->trimmed().isEmpty();
}

// The member's text form; none when absent or null.
std::optional<QString> rawText(const ordered_json &object, std::string_view key)
{
    const ordered_json *value = json::find(object, key);
    if (value == nullptr || value->is_null())
        return std::nullopt;
    return articleValues::textOf(*value);
}

// The member's text trimmed; none when absent or blank.
std::optional<QString> trimmedText(const ordered_json &object, std::string_view key)
{
    const std::optional<QString> text = rawText(object, key);
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

// An absolute HTTPS address on the site origin, none for blank and placeholder texts.
std::optional<QString> cleanUrl(const std::optional<QString> &url)
{
    if (!url)
        return std::nullopt;
    return sanitizeNetworkUrl(*url, ApiSettings::current().siteOriginUrl(), RelativeUrl::PrependBase);
}

// Keeps the back end's own media file out of a platform address: the fallback itself, or a stream of the site's
// media files, is no platform address.
std::optional<QString> platformUrl(const std::optional<QString> &url, const std::optional<QString> &fallback)
{
    if (!url)
        return std::nullopt;
    const QString migrated = migrateLegacyAppUrl(*url);
    if (migrated.isEmpty())
        return std::nullopt;
    if (fallback) {
        const QString fallbackMigrated = migrateLegacyAppUrl(*fallback);
        if (!fallbackMigrated.isEmpty() && fallbackMigrated == migrated)
            return std::nullopt;
    }
    const QUrl parsed(migrated);
    const QString host = parsed.host().toLower();
    const QString path = parsed.path().toLower();
    const QString siteHost = QUrl(ApiSettings::current().siteOriginUrl()).host().toLower();
    if (!path.contains(u"/api/mediafile/"_s) || host != siteHost)
        return migrated;
    if (path.endsWith(u"/stream"_s) || path.startsWith(u"/uploads/media/"_s) || path.contains(u"/video/stream"_s))
        return std::nullopt;
    return migrated;
}

std::optional<int> nullableInteger(const ordered_json &object, std::string_view key)
{
    const ordered_json *value = json::find(object, key);
    if (value == nullptr || value->is_null())
        return std::nullopt;
    if (value->is_number_float()) {
        const double rounded = std::round(value->get<double>());
        if (!std::isfinite(rounded) || std::abs(rounded) > 2147483647.0)
            return std::nullopt;
        return int(rounded);
    }
    const std::optional<qint64> parsed = value->is_number_integer()
        ? articleValues::truncatedInteger(*value)
        : articleValues::parseDecimal(articleValues::textOf(*value).value_or(QString()));
    if (!parsed || *parsed > 2147483647 || *parsed < -2147483648LL)
        return std::nullopt;
    return int(*parsed);
}

} // namespace

bool UploadedMediaItem::hasAnyPlayableSource() const
{
    return isNonBlank(previewUrl) || isNonBlank(youtubeUrl) || isNonBlank(tencentUrl) || isNonBlank(fallbackMediaUrl);
}

bool UploadedMediaItem::belongsToCourse() const
{
    return isNonBlank(courseId);
}

bool UploadedMediaItem::hasAnyServerStatus() const
{
    return !platformResults.isEmpty() || isNonBlank(serverStatus) || isNonBlank(errorMessage);
}

bool UploadedMediaItem::isPlayableForCountry(const std::optional<QString> &countryCode) const
{
    if (mediaType == u"audio"_s)
        return isNonBlank(previewUrl) || isNonBlank(fallbackMediaUrl);
    if (countryCode == u"CN"_s)
        return isNonBlank(tencentUrl) || isNonBlank(fallbackMediaUrl);
    return isNonBlank(youtubeUrl) || isNonBlank(fallbackMediaUrl) || isNonBlank(tencentUrl);
}

bool UploadedMediaItem::shouldAppearForCountry(const std::optional<QString> &countryCode) const
{
    return isPlayableForCountry(countryCode) || hasAnyServerStatus();
}

std::optional<QString> UploadedMediaItem::readCourseId(const ordered_json &object)
{
    for (const char *key : {"courseId", "CourseId", "course_id", "courseContentId", "CourseContentId"}) {
        const QString text = rawText(object, key).value_or(QString()).trimmed();
        if (text.isEmpty() || text == u"0"_s || text.compare(u"null"_s, Qt::CaseInsensitive) == 0)
            continue;
        bool onlyZerosAndHyphens = true;
        for (const QChar c : text)
            onlyZerosAndHyphens = onlyZerosAndHyphens && (c == u'0' || c == u'-');
        if (onlyZerosAndHyphens)
            continue;
        return text;
    }
    return std::nullopt;
}

UploadedMediaItem UploadedMediaItem::fromServerJson(const ordered_json &object, const QDateTime &now)
{
    UploadedMediaItem item;
    const std::optional<QString> created
        = trimmedText(object, "createdAtUtc") ? trimmedText(object, "createdAtUtc") : trimmedText(object, "createdAt");
    const std::optional<QDateTime> uploaded = created ? json::parseIsoTime(*created) : std::nullopt;
    item.uploadedAt = uploaded ? *uploaded : now;
    item.mediaType
        = trimmedText(object, "mediaType").value_or(QString()).toLower() == u"audio"_s ? u"audio"_s : u"video"_s;
    item.previewUrl = cleanUrl(rawText(object, "previewUrl"));
    const std::optional<QString> localUrl = trimmedText(object, "localUrl");
    const std::optional<QString> vodPlayUrl = rawText(object, "vodPlayUrl");
    item.fallbackMediaUrl = cleanUrl(localUrl ? localUrl : vodPlayUrl);
    item.mediaCategoryName = trimmedText(object, "mediaCategoryName");
    item.topic = trimmedText(object, "topic");
    item.introduction = trimmedText(object, "introduction");
    item.title
        = trimmedText(object, "title").value_or(item.mediaType == u"audio"_s ? u"Жаңа аудио"_s : u"Жаңа видео"_s);
    item.id = rawText(object, "id").value_or(QString::number(now.toMSecsSinceEpoch() * 1000));
    item.articleId = rawText(object, "articleId");
    item.articleTitle = rawText(object, "articleTitle");
    item.articleSummary = rawText(object, "articleSummary");
    item.articleThumbnailUrl = cleanUrl(rawText(object, "articleThumbnailUrl"));
    item.thumbnailUrl = cleanUrl(rawText(object, "thumbnailUrl"));
    item.courseId = readCourseId(object);
    item.mediaCategoryId = nullableInteger(object, "mediaCategoryId");
    item.youtubeUrl = platformUrl(rawText(object, "youtubeUrl"), item.fallbackMediaUrl);
    item.tencentUrl = platformUrl(vodPlayUrl, item.fallbackMediaUrl);
    item.previewKind = rawText(object, "previewKind");
    if (item.mediaCategoryName)
        item.platformBadges = {*item.mediaCategoryName};
    item.serverStatus = rawText(object, "status");
    item.errorMessage = rawText(object, "errorMessage");
    return item;
}
