/*
 * Reads uploaded media items from two JSON forms, the server's answer and the app's own stored
 * form, writes the stored form, and decides where an item can be played. Both readers clean
 * addresses on the way in and drop platform addresses that only point back to the site's own
 * media. The playability methods then test the kept addresses with isOpenable, which consults the
 * current API settings on each call, so an answer can change with the settings. The two forms use
 * different keys, so each needs its own reader.
 */
#include "app/models/media/uploaded_media_item.h"

#include "app/config/api_settings.h"
#include "app/config/installed_sanitizers.h"
#include "app/models/articles/article_values.h"
#include "app/utils/network/network_url_sanitizer.h"
#include "app/utils/network/openable_media_url.h"

#include <QUrl>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Guards the optional itself, so callers may dereference the text once this is true.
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
    // A relative address gets the site origin in front, which is read from the settings at the
    // time of the call.
    return sanitizeNetworkUrl(*url, ApiSettings::current().siteOriginUrl(), RelativeUrl::PrependBase);
}

// Keeps the back end's own media file out of a platform address: the fallback itself, or a stream of the site's
// media files, is no platform address.
std::optional<QString> platformUrl(const std::optional<QString> &url, const std::optional<QString> &fallback)
{
    if (!url)
        return std::nullopt;
    // Both addresses go through the same migration before they are compared, so an older and a
    // newer spelling of one address count as equal.
    const QString migrated = migrateLegacyAppUrl(*url);
    if (migrated.isEmpty())
        return std::nullopt;
    if (fallback) {
        const QString fallbackMigrated = migrateLegacyAppUrl(*fallback);
        if (!fallbackMigrated.isEmpty() && fallbackMigrated == migrated)
            return std::nullopt;
    }
    const QUrl parsed(migrated);
    // Host and path are compared in lower case, so "/api/MediaFile/7/stream" on the site's host is
    // recognized and gives none.
    const QString host = parsed.host().toLower();
    const QString path = parsed.path().toLower();
    const QString siteHost = QUrl(ApiSettings::current().siteOriginUrl()).host().toLower();
    // An address on another host, or one without the media file path, is a real platform address
    // and is returned in its migrated form.
    if (!path.contains(u"/api/mediafile/"_s) || host != siteHost)
        return migrated;
    if (path.endsWith(u"/stream"_s) || path.startsWith(u"/uploads/media/"_s) || path.contains(u"/video/stream"_s))
        return std::nullopt;
    return migrated;
}

// A player may open it: https, or http on the regional twin.
bool isOpenable(const std::optional<QString> &url)
{
    // The blank test comes first because the second call dereferences the optional.
    return isNonBlank(url) && openableMediaUrl::isOpenableAddress(*url, ApiSettings::current().regionalHttpBaseUrl);
}

// The first row of each table is also the fallback of nameOf and memberNamed, so the order of rows
// matters: an unknown platform reads as Youtube and an unknown status as Pending. The names are
// written by toJson and must stay as they are for stored items to read back.
constexpr std::pair<MediaVideoPlatform, const char *> kPlatformNames[]
    = {{MediaVideoPlatform::Youtube, "youtube"}, {MediaVideoPlatform::Tencent, "tencent"}};
constexpr std::pair<MediaVideoPublishStatus, const char *> kStatusNames[]
    = {{MediaVideoPublishStatus::Pending, "pending"}, {MediaVideoPublishStatus::InProgress, "inProgress"},
        {MediaVideoPublishStatus::Succeeded, "succeeded"}, {MediaVideoPublishStatus::Failed, "failed"}};

// The array's size is deduced, so a new row needs no other change here. A value without a row gets
// the first row's name.
template<typename Enum, std::size_t N>
const char *nameOf(const std::pair<Enum, const char *> (&names)[N], Enum value)
{
    for (const auto &[member, name] : names) {
        if (member == value)
            return name;
    }
    return names[0].second;
}

// The member whose name equals the trimmed text exactly; the first member otherwise.
template<typename Enum, std::size_t N>
Enum memberNamed(const std::pair<Enum, const char *> (&names)[N], const std::optional<QString> &text)
{
    // Spaces around the name are forgiven but case is not: " failed " gives Failed, while
    // "InProgress" matches no name and gives the first status, Pending.
    const QString trimmed = text.value_or(QString()).trimmed();
    for (const auto &[member, name] : names) {
        if (trimmed == QLatin1String(name))
            return member;
    }
    return names[0].first;
}

// Writes null instead of leaving the key out, so the stored object keeps the same keys whether or
// not the text is set.
ordered_json textOrNull(const std::optional<QString> &text)
{
    return text ? ordered_json(text->toStdString()) : ordered_json(nullptr);
}

// An absent or unreadable time becomes the caller's now, so an item always gets an upload time.
QDateTime uploadedAtOf(const std::optional<QString> &text, const QDateTime &now)
{
    const std::optional<QDateTime> parsed = text ? json::parseIsoTime(*text) : std::nullopt;
    return parsed ? *parsed : now;
}

// Only "audio", in any case and with spaces around it, gives audio; a missing or unknown type is
// video. The later exact comparisons with "audio" rely on this form.
QString mediaTypeOf(const ordered_json &object)
{
    return trimmedText(object, "mediaType").value_or(QString()).toLower() == u"audio"_s ? u"audio"_s : u"video"_s;
}

// Only an item without an id gets one made from now, in milliseconds times 1000: 1700000000000
// becomes "1700000000000000".
QString idOf(const ordered_json &object, const QDateTime &now)
{
    return rawText(object, "id").value_or(QString::number(now.toMSecsSinceEpoch() * 1000));
}

// Reals are rounded, so 2.6 gives 3; whole numbers and texts go through the shared integer
// helpers. Whatever is not a number or does not fit an int gives none rather than 0, so a missing
// category stays distinct from category 0.
std::optional<int> nullableInteger(const ordered_json &object, std::string_view key)
{
    const ordered_json *value = json::find(object, key);
    if (value == nullptr || value->is_null())
        return std::nullopt;
    if (value->is_number_float()) {
        const double rounded = std::round(value->get<double>());
        // Tested before the cast, because converting a double outside the range of int is
        // undefined behaviour.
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

// Asks about any address at all, without regard to media type or country, so it can be true where
// isPlayableForCountry is false, as for a video that has only a previewUrl.
bool UploadedMediaItem::hasAnyPlayableSource() const
{
    return isOpenable(previewUrl) || isOpenable(youtubeUrl) || isOpenable(tencentUrl) || isOpenable(fallbackMediaUrl);
}

bool UploadedMediaItem::belongsToCourse() const
{
    return isNonBlank(courseId);
}

// Any trace of processing counts, an error included. This is what keeps a failed or unfinished
// upload visible in shouldAppearForCountry.
bool UploadedMediaItem::hasAnyServerStatus() const
{
    return !platformResults.isEmpty() || isNonBlank(serverStatus) || isNonBlank(errorMessage);
}

// The preview is preferred to the fallback. The platform addresses are not considered, matching
// the audio branch of isPlayableForCountry: a result here means that branch is true, and the
// reverse.
std::optional<QString> UploadedMediaItem::playableAudioUrl() const
{
    if (isOpenable(previewUrl))
        return previewUrl;
    if (isOpenable(fallbackMediaUrl))
        return fallbackMediaUrl;
    return std::nullopt;
}

bool UploadedMediaItem::isPlayableForCountry(const std::optional<QString> &countryCode) const
{
    // Audio ignores the country, and previewUrl counts only here, not for videos.
    if (mediaType == u"audio"_s)
        return isOpenable(previewUrl) || isOpenable(fallbackMediaUrl);
    // The code must be exactly "CN"; no country or any other text takes the line below. A video
    // with only a youtubeUrl is therefore playable without a country but not for "CN", while one
    // with only a tencentUrl is playable for both.
    if (countryCode == u"CN"_s)
        return isOpenable(tencentUrl) || isOpenable(fallbackMediaUrl);
    return isOpenable(youtubeUrl) || isOpenable(fallbackMediaUrl) || isOpenable(tencentUrl);
}

// An item that nothing can play is still shown when it has a status to report.
bool UploadedMediaItem::shouldAppearForCountry(const std::optional<QString> &countryCode) const
{
    return isPlayableForCountry(countryCode) || hasAnyServerStatus();
}

// Tries the keys in this order and takes the first usable value, so a placeholder under "courseId"
// does not hide a real identifier under "course_id". The result decides belongsToCourse, which is
// why placeholders must not get through.
std::optional<QString> UploadedMediaItem::readCourseId(const ordered_json &object)
{
    for (const char *key : {"courseId", "CourseId", "course_id", "courseContentId", "CourseContentId"}) {
        const QString text = rawText(object, key).value_or(QString()).trimmed();
        if (text.isEmpty() || text == u"0"_s || text.compare(u"null"_s, Qt::CaseInsensitive) == 0)
            continue;
        // Catches zero identifiers of any length, such as "0000-0000"; "10-0" holds another digit
        // and is kept. The flag starts true, which is sound only because empty text was skipped
        // above.
        bool onlyZerosAndHyphens = true;
        for (const QChar c : text)
            onlyZerosAndHyphens = onlyZerosAndHyphens && (c == u'0' || c == u'-');
        if (onlyZerosAndHyphens)
            continue;
        return text;
    }
    return std::nullopt;
}

// Reads the server's form, with keys such as "status" and "vodPlayUrl" where the stored form has
// "serverStatus" and "tencentUrl". It does not fill platformResults or thumbnailBytes.
UploadedMediaItem UploadedMediaItem::fromServerJson(const ordered_json &object, const QDateTime &now)
{
    UploadedMediaItem item;
    // "createdAtUtc" wins; "createdAt" is used only when the first is absent or blank.
    const std::optional<QString> created
        = trimmedText(object, "createdAtUtc") ? trimmedText(object, "createdAtUtc") : trimmedText(object, "createdAt");
    item.uploadedAt = uploadedAtOf(created, now);
    item.mediaType = mediaTypeOf(object);
    item.previewUrl = cleanUrl(rawText(object, "previewUrl"));
    // A blank localUrl counts as absent, so vodPlayUrl can step in as the fallback address.
    const std::optional<QString> localUrl = trimmedText(object, "localUrl");
    const std::optional<QString> vodPlayUrl = rawText(object, "vodPlayUrl");
    item.fallbackMediaUrl = cleanUrl(localUrl ? localUrl : vodPlayUrl);
    item.mediaCategoryName = trimmedText(object, "mediaCategoryName");
    item.topic = trimmedText(object, "topic");
    item.introduction = trimmedText(object, "introduction");
    // Needs mediaType to be set already, as the default title differs for audio and video.
    item.title
        = trimmedText(object, "title").value_or(item.mediaType == u"audio"_s ? u"Жаңа аудио"_s : u"Жаңа видео"_s);
    item.id = idOf(object, now);
    item.articleId = rawText(object, "articleId");
    item.articleTitle = rawText(object, "articleTitle");
    item.articleSummary = rawText(object, "articleSummary");
    item.articleThumbnailUrl = cleanUrl(rawText(object, "articleThumbnailUrl"));
    item.thumbnailUrl = cleanUrl(rawText(object, "thumbnailUrl"));
    item.courseId = readCourseId(object);
    item.mediaCategoryId = nullableInteger(object, "mediaCategoryId");
    // Both platform addresses are checked against fallbackMediaUrl, so that must be set first.
    // When localUrl is missing, vodPlayUrl is the fallback as well; if both come out as the same
    // address, tencentUrl is none and the address is held once.
    item.youtubeUrl = platformUrl(rawText(object, "youtubeUrl"), item.fallbackMediaUrl);
    item.tencentUrl = platformUrl(vodPlayUrl, item.fallbackMediaUrl);
    item.previewKind = rawText(object, "previewKind");
    // The category name is the only badge a server item gets; without one the list stays empty.
    if (item.mediaCategoryName)
        item.platformBadges = {*item.mediaCategoryName};
    item.serverStatus = rawText(object, "status");
    item.errorMessage = rawText(object, "errorMessage");
    return item;
}

// Reads what toJson wrote. Addresses are cleaned again, so an item stored with an older address
// form is brought up to date on loading.
UploadedMediaItem UploadedMediaItem::fromJson(const ordered_json &object, const QDateTime &now)
{
    UploadedMediaItem item;
    // Decoding stops at the first invalid character, so damaged text leaves thumbnailBytes unset
    // instead of holding part of a picture.
    if (const QString base64 = rawText(object, "thumbnailBytesBase64").value_or(QString()); !base64.isEmpty()) {
        const QByteArray::FromBase64Result decoded
            = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // Text that decodes to nothing is no picture, as toJson() writes none for it.
        if (decoded && !decoded.decoded.isEmpty())
            item.thumbnailBytes = *decoded;
    }
    item.uploadedAt = uploadedAtOf(trimmedText(object, "uploadedAt"), now);
    // Set before the two platform addresses, which are compared with it.
    item.fallbackMediaUrl = cleanUrl(rawText(object, "fallbackMediaUrl"));
    item.youtubeUrl = platformUrl(rawText(object, "youtubeUrl"), item.fallbackMediaUrl);
    item.tencentUrl = platformUrl(rawText(object, "tencentUrl"), item.fallbackMediaUrl);
    if (const ordered_json *results = json::find(object, "platformResults"); results && !results->is_null()) {
        // Absent or null means no results, but any other value must be an array: get_ref throws
        // for a different type. Elements that are not objects are skipped.
        for (const ordered_json &element : results->get_ref<const ordered_json::array_t &>()) {
            if (!element.is_object())
                continue;
            item.platformResults.append({memberNamed(kPlatformNames, rawText(element, "platform")),
                memberNamed(kStatusNames, rawText(element, "status")), rawText(element, "message")});
        }
    }
    item.id = idOf(object, now);
    item.mediaType = mediaTypeOf(object);
    const ordered_json *title = json::find(object, "title");
    // Only an absent title gets the default, which here is the video one for audio too. A null
    // title becomes empty text.
    item.title = title == nullptr ? u"Жаңа видео"_s : rawText(object, "title").value_or(QString());
    item.topic = rawText(object, "topic");
    item.introduction = rawText(object, "introduction");
    item.articleId = rawText(object, "articleId");
    item.articleTitle = rawText(object, "articleTitle");
    item.articleSummary = rawText(object, "articleSummary");
    item.mediaCategoryName = rawText(object, "mediaCategoryName");
    item.previewKind = rawText(object, "previewKind");
    item.serverStatus = rawText(object, "serverStatus");
    item.errorMessage = rawText(object, "errorMessage");
    item.articleThumbnailUrl = cleanUrl(rawText(object, "articleThumbnailUrl"));
    item.thumbnailUrl = cleanUrl(rawText(object, "thumbnailUrl"));
    item.previewUrl = cleanUrl(rawText(object, "previewUrl"));
    item.courseId = readCourseId(object);
    item.mediaCategoryId = nullableInteger(object, "mediaCategoryId");
    if (const ordered_json *badges = json::find(object, "platformBadges"); badges && !badges->is_null()) {
        // As with the results, a value that is present and not null must be an array. Null and
        // blank badges are dropped; the others are kept untrimmed.
        for (const ordered_json &badge : badges->get_ref<const ordered_json::array_t &>()) {
            const std::optional<QString> text = badge.is_null() ? std::nullopt : articleValues::textOf(badge);
            if (text && !text->trimmed().isEmpty())
                item.platformBadges.append(*text);
        }
    }
    return item;
}

// Writes the form fromJson reads, in a fixed key order. A key renamed here must be renamed there
// as well, or stored items lose that member.
ordered_json UploadedMediaItem::toJson() const
{
    ordered_json object = ordered_json::object();
    object["id"] = id.toStdString();
    object["mediaType"] = mediaType.toStdString();
    object["title"] = title.toStdString();
    // Milliseconds times 1000 are microseconds. The offset from UTC is passed along, so the item's
    // local time is written and not only the instant.
    object["uploadedAt"]
        = json::formatIsoWithOffset(uploadedAt.toMSecsSinceEpoch() * 1000, uploadedAt.offsetFromUtc()).toStdString();
    object["topic"] = textOrNull(topic);
    object["introduction"] = textOrNull(introduction);
    object["articleId"] = textOrNull(articleId);
    object["articleTitle"] = textOrNull(articleTitle);
    object["articleSummary"] = textOrNull(articleSummary);
    object["articleThumbnailUrl"] = textOrNull(articleThumbnailUrl);
    object["courseId"] = textOrNull(courseId);
    object["mediaCategoryId"] = mediaCategoryId ? ordered_json(*mediaCategoryId) : ordered_json(nullptr);
    object["mediaCategoryName"] = textOrNull(mediaCategoryName);
    object["thumbnailUrl"] = textOrNull(thumbnailUrl);
    // Unlike the other optional members this key is left out when there is nothing to write;
    // fromJson treats its absence as no picture.
    if (thumbnailBytes && !thumbnailBytes->isEmpty())
        object["thumbnailBytesBase64"] = thumbnailBytes->toBase64().toStdString();
    object["youtubeUrl"] = textOrNull(youtubeUrl);
    object["tencentUrl"] = textOrNull(tencentUrl);
    object["fallbackMediaUrl"] = textOrNull(fallbackMediaUrl);
    object["previewUrl"] = textOrNull(previewUrl);
    object["previewKind"] = textOrNull(previewKind);
    ordered_json badges = ordered_json::array();
    for (const QString &badge : platformBadges)
        badges.push_back(badge.toStdString());
    object["platformBadges"] = std::move(badges);
    ordered_json results = ordered_json::array();
    for (const MediaVideoPlatformResult &result : platformResults) {
        ordered_json element = ordered_json::object();
        // These names come from the same tables that memberNamed searches, so each listed platform
        // and status reads back as itself.
        element["platform"] = nameOf(kPlatformNames, result.platform);
        element["status"] = nameOf(kStatusNames, result.status);
        element["message"] = textOrNull(result.message);
        results.push_back(std::move(element));
    }
    object["platformResults"] = std::move(results);
    object["serverStatus"] = textOrNull(serverStatus);
    object["errorMessage"] = textOrNull(errorMessage);
    return object;
}

// Starts from a full copy and overwrites only what is given. The id, upload time, thumbnail bytes
// and badges are not among the replaced fields and stay the original's.
UploadedMediaItem UploadedMediaItem::copyWith(const UploadedMediaItemChanges &changes) const
{
    UploadedMediaItem copy = *this;
    // Values are taken as given, without the cleaning the JSON readers do, so a caller passes
    // addresses already in their final form.
    const auto take = [](auto &field, const auto &given) {
        if (given)
            field = *given;
    };
    take(copy.articleId, changes.articleId);
    take(copy.articleSummary, changes.articleSummary);
    take(copy.articleThumbnailUrl, changes.articleThumbnailUrl);
    take(copy.articleTitle, changes.articleTitle);
    take(copy.topic, changes.topic);
    take(copy.introduction, changes.introduction);
    take(copy.courseId, changes.courseId);
    take(copy.mediaCategoryId, changes.mediaCategoryId);
    take(copy.mediaCategoryName, changes.mediaCategoryName);
    take(copy.thumbnailUrl, changes.thumbnailUrl);
    take(copy.youtubeUrl, changes.youtubeUrl);
    take(copy.tencentUrl, changes.tencentUrl);
    take(copy.fallbackMediaUrl, changes.fallbackMediaUrl);
    take(copy.previewUrl, changes.previewUrl);
    take(copy.previewKind, changes.previewKind);
    take(copy.serverStatus, changes.serverStatus);
    take(copy.errorMessage, changes.errorMessage);
    take(copy.mediaType, changes.mediaType);
    take(copy.title, changes.title);
    take(copy.platformResults, changes.platformResults);
    return copy;
}
