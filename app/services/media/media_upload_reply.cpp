/*
 * Turns the bytes of the upload answer into a MediaVideoUploadResult in two steps. decode() makes
 * an object of whatever came, and read() takes off one outer layer and then looks up each field by
 * a list of possible keys, in order of preference. Addresses go two ways: those for playing and
 * for pictures pass through normalizeMediaUrl(), while youtubeUrl and tencentUrl pass through
 * sanitizePlatformUrl(), which can drop them. No state is kept between calls.
 */
#include "app/services/media/media_upload_reply.h"

#include "app/config/api_config.h"
#include "app/utils/network/network_url_sanitizer.h"
#include "app/utils/network/url_origin.h"

#include <cmath>
#include <vector>
#include <limits>

using namespace Qt::StringLiterals;

namespace mediaUploadReply {
namespace {

using Keys = std::vector<std::string_view>;

const Keys kContainers = {"data", "result", "payload", "item", "video"};
const Keys kPlayableKeys = {"localUrl", "previewUrl", "playUrl", "vodPlayUrl", "streamUrl", "videoUrl",
    "mediaUrl", "fileUrl", "url", "filePath", "path"};
const Keys kThumbnailKeys = {"thumbnailUrl", "thumbnail", "thumbnailURL", "coverUrl", "coverMediaUrl",
    "coverImageUrl", "posterUrl", "snapshotUrl", "previewImageUrl", "vodCoverUrl"};
// Each of these is a playable key too, but the order differs: an answer with localUrl "/a" and
// previewUrl "/b" gives "/a" as the url and "/b" as the preview.
const Keys kPreviewKeys = {"previewUrl", "localUrl", "playUrl", "vodPlayUrl"};

// The exact key, else the first key (in the object's order) equal to it when both are lower-cased.
const ordered_json *readCaseInsensitive(const ordered_json &map, std::string_view key)
{
    if (!map.is_object())
        return nullptr;
    // The returned pointer leads into the map, which must outlive it. An exact key wins even when
    // its value is null; pickString() then goes on to its next key and does not try another
    // spelling of this one.
    if (const auto exact = map.find(std::string(key)); exact != map.end())
        return &*exact;
    const QString wanted = QString::fromUtf8(key.data(), qsizetype(key.size())).toLower();
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (QString::fromStdString(it.key()).toLower() == wanted)
            return &*it;
    }
    return nullptr;
}

std::optional<QString> textForm(const ordered_json &value)
{
    if (value.is_null())
        return std::nullopt;
    if (value.is_object() || value.is_array())
        return json::compactText(value);
    return json::toString(value);
}

// The first usable text under the keys, then in the containers (depth first); blank and "null" count as none.
std::optional<QString> pickString(const ordered_json &map, const Keys &keys)
{
    // All keys are tried on this level before a container is opened, so an outer "fileName" beats
    // a nested "title".
    for (const std::string_view key : keys) {
        const ordered_json *value = readCaseInsensitive(map, key);
        if (!value)
            continue;
        const std::optional<QString> text = textForm(*value);
        if (!text)
            continue;
        const QString trimmed = text->trimmed();
        if (!trimmed.isEmpty() && trimmed.compare(u"null"_s, Qt::CaseInsensitive) != 0)
            return trimmed;
    }
    for (const std::string_view container : kContainers) {
        const ordered_json *nested = readCaseInsensitive(map, container);
        if (!nested)
            continue;
        // Of a list only the first element counts, and only if it is an object:
        // {"data":[{"url":"/a.mp4"}]} gives "/a.mp4".
        const ordered_json *record = nullptr;
        if (nested->is_object())
            record = nested;
        else if (nested->is_array() && !nested->empty() && nested->front().is_object())
            record = &nested->front();
        if (!record)
            continue;
        if (std::optional<QString> found = pickString(*record, keys))
            return found;
    }
    return std::nullopt;
}

// The result is a reference into decoded, or decoded itself, so decoded must stay alive while it
// is used. Only one layer comes off, and fields beside the wrapper are then out of reach:
// {"title":"A","data":{"id":5}} yields no title. "video" is not unwrapped here, so fields beside
// it stay visible and pickString() can still go into it.
const ordered_json &pickNestedMap(const ordered_json &decoded)
{
    for (const std::string_view key : {"data", "result", "payload", "item"}) {
        if (const ordered_json *value = readCaseInsensitive(decoded, key); value && value->is_object())
            return *value;
    }
    return decoded;
}

std::optional<QString> normalizedPick(const ordered_json &map, const Keys &keys, const ApiConfig &api)
{
    const std::optional<QString> text = pickString(map, keys);
    if (!text)
        return std::nullopt;
    return normalizeMediaUrl(*text, api);
}

} // namespace

ordered_json decode(const QByteArray &body)
{
    const QByteArray trimmed = body.trimmed();
    if (trimmed.isEmpty())
        return ordered_json::object();
    const std::optional<ordered_json> parsed = json::parse(std::string_view(trimmed.constData(), trimmed.size()));
    // No key list holds "value", so after a body that is not JSON read() has only the sent type
    // and YouTube address to work with.
    if (!parsed)
        return ordered_json {{"value", body.toStdString()}};
    if (parsed->is_object())
        return *parsed;
    if (parsed->is_array() && !parsed->empty() && parsed->front().is_object())
        return parsed->front();
    const std::optional<QString> text = textForm(*parsed);
    return ordered_json {{"value", text.value_or(u"null"_s).toStdString()}};
}

QString normalizeMediaUrl(const QString &text, const ApiConfig &api)
{
    const QString value = NetworkUrlSanitizer(api.settings().primaryBaseUrl, api.settings().legacyDomain).migrateLegacyAppUrl(text);
    if (value.isEmpty() || value.startsWith(u"https://"_s))
        return value;
    if (value.startsWith(u"http://"_s)) {
        // Plain http only for the developer's own machine, judged by the parsed host, not by the text.
        const std::optional<QUrl> parsed = urlOrigin::parse(value);
        if (parsed && urlOrigin::isLoopbackHost(parsed->host()))
            return value;
        return u"https://"_s + value.mid(7);
    }
    // Must come before the single-slash case: "//cdn/a.mp4" already names its host and would
    // otherwise be put behind the base address. A bare "media/a.mp4" gets its missing slash below.
    if (value.startsWith(u"//"_s))
        return u"https:"_s + value;
    return api.primaryBaseUrl() + (value.startsWith(u'/') ? value : u'/' + value);
}

std::optional<QString> sanitizePlatformUrl(const std::optional<QString> &text, const ApiConfig &api)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    const QString trimmed = text->trimmed();
    const std::optional<QUrl> parsed = urlOrigin::parse(trimmed);
    if (!parsed || parsed->host().toLower() != api.settings().primaryHost().toLower())
        return trimmed;
    const QString path = parsed->path().toLower();
    if (path.contains(u"/api/mediafile/"_s) || path.startsWith(u"/uploads/media/"_s) || path.contains(u"/video/stream"_s))
        return std::nullopt;
    return trimmed;
}

std::optional<int> parseNullableInt(const ordered_json *value)
{
    if (!value || value->is_null())
        return std::nullopt;
    if (value->is_number_integer()) {
        const qint64 number = value->get<qint64>();
        if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
            return std::nullopt;
        return int(number);
    }
    if (value->is_number_float()) {
        // Halves go away from zero, 2.5 to 3. The finite and range tests stand before the cast,
        // because casting a double that does not fit an int is undefined.
        const double rounded = std::round(value->get<double>());
        if (!std::isfinite(rounded) || std::abs(rounded) > std::numeric_limits<int>::max())
            return std::nullopt;
        return int(rounded);
    }
    const std::optional<QString> text = textForm(*value);
    if (!text)
        return std::nullopt;
    bool ok = false;
    // "12" and " 12 " give 12; "12.5", "abc" and a number too large for an int give none.
    const int number = text->trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(number) : std::nullopt;
}

MediaVideoUploadResult read(const ordered_json &decoded, const QString &sentMediaType,
    const std::optional<QString> &sentYoutubeUrl, const ApiConfig &api)
{
    const ordered_json &record = pickNestedMap(decoded);
    MediaVideoUploadResult result;
    const std::optional<QString> previewUrl = normalizedPick(record, kPreviewKeys, api);
    const std::optional<QString> playable = normalizedPick(record, kPlayableKeys, api);
    if (playable && !playable->isEmpty())
        result.url = *playable;
    else if (previewUrl)
        result.url = *previewUrl;
    result.title = pickString(record, {"title", "originalFileName", "fileName"});
    result.topic = pickString(record, {"topic"});
    result.introduction = pickString(record, {"introduction"});
    result.articleId = pickString(record, {"articleId"});
    result.articleTitle = pickString(record, {"articleTitle"});
    result.articleSummary = pickString(record, {"articleSummary"});
    result.articleThumbnailUrl = normalizedPick(record, {"articleThumbnailUrl"}, api);
    result.mediaType = pickString(record, {"mediaType"}).value_or(sentMediaType);
    result.thumbnailUrl = normalizedPick(record, kThumbnailKeys, api);
    result.previewUrl = previewUrl;
    result.previewKind = pickString(record, {"previewKind"}).value_or(result.mediaType);
    // The answer's own address wins over the sent one, and either is dropped when it points at a
    // media file on the primary host.
    std::optional<QString> youtube = pickString(record, {"youtubeUrl"});
    result.youtubeUrl = sanitizePlatformUrl(youtube ? youtube : sentYoutubeUrl, api);
    // "vodPlayUrl" is a playable key too, so one value can fill both url and tencentUrl; here it
    // is only trimmed, not made absolute.
    result.tencentUrl = sanitizePlatformUrl(pickString(record, {"vodPlayUrl", "tencentUrl"}), api);
    result.mediaId = pickString(record, {"id", "mediaFileId", "mediaId"});
    // Unlike the texts, this is looked up on the record itself only, not in its containers.
    result.mediaCategoryId = parseNullableInt(readCaseInsensitive(record, "mediaCategoryId"));
    result.mediaCategoryName = pickString(record, {"mediaCategoryName"});
    return result;
}

} // namespace mediaUploadReply
