/*
 * Turns a JSON object into a checked speech synthesis release and back. fromJson reads the members
 * loosely as text and tests them together; only a record that passes gets its download addresses
 * collected and its optional name and platform applied. A release read this way can be written by
 * toJson and read again, since the format member that toJson omits may be absent.
 */
#include "app/models/speech_models/zelmora_tts_model_release.h"

#include "app/config/api_settings.h"
#include "app/models/speech_models/model_record_fields.h"
#include "app/platform/system/platform_words.h"
#include "app/utils/errors/format_error.h"

using namespace modelRecordFields;

namespace {

// The prefix test is case-sensitive, and a number or boolean turns into text that fails it, so
// such items drop out without an error.
void appendHttpsUrl(QStringList &urls, const ordered_json &value)
{
    if (value.is_structured() || value.is_null())
        return;
    const QString url = json::toString(value).value_or(QString()).trimmed();
    if (url.startsWith(u"https://") && !urls.contains(url))
        urls.append(url);
}

// The catalogue's addresses in order of preference: its own list, healthy candidates, every candidate, and the
// download path on the primary server; each once.
QStringList collectDownloadUrls(const ordered_json &map, const QString &downloadPath, const QString &primaryBaseUrl)
{
    QStringList urls;
    if (const auto listed = map.find("downloadUrls"); listed != map.end() && listed->is_array()) {
        for (const ordered_json &item : *listed)
            appendHttpsUrl(urls, item);
    }
    if (const auto candidates = map.find("downloadCandidates"); candidates != map.end() && candidates->is_array()) {
        // Two passes give the order. With candidates A (healthy false) and B (healthy true), the
        // first pass adds B, the second adds A and finds B already listed.
        for (const bool healthyOnly : {true, false}) {
            for (const ordered_json &candidate : *candidates) {
                if (!candidate.is_object() || !candidate.contains("url"))
                    continue;
                const auto healthy = candidate.find("healthy");
                // Only the JSON boolean true counts as healthy; the text "true" or the number 1
                // waits for the second pass.
                if (healthyOnly && (healthy == candidate.end() || *healthy != true))
                    continue;
                appendHttpsUrl(urls, candidate["url"]);
            }
        }
    }
    // A path without the leading slash adds nothing, so the list may end up empty.
    if (downloadPath.startsWith(u'/')) {
        const QString url = primaryBaseUrl + downloadPath;
        if (!urls.contains(url))
            urls.append(url);
    }
    return urls;
}

} // namespace

ZelmoraTtsModelRelease ZelmoraTtsModelRelease::fromJson(const ordered_json &map, const QString &primaryBaseUrl)
{
    if (!map.is_object())
        throw FormatError("Invalid Zelmora TTS model release metadata");
    ZelmoraTtsModelRelease release;
    release.id = looseText(map, "id");
    release.version = looseText(map, "version");
    const QString runtimeId = looseText(map, "runtimeId");
    // Lower-cased before the check, since isHex accepts only lower-case here; the id is not
    // converted, so an upper-case id is rejected.
    release.sha256 = looseText(map, "sha256").toLower();
    // A missing or non-numeric size becomes 0, which the test below refuses.
    release.sizeBytes = truncatedNumber(map, "sizeBytes").value_or(0);
    release.downloadPath = looseText(map, "downloadPath");
    const auto format = map.find("format");
    // An absent or null format passes; any other value must equal the text "vspl".
    const bool vsplFormat = format == map.end() || format->is_null() || *format == "vspl";
    if (!isHex(release.id, 32) || release.version.isEmpty() || !isHex(release.sha256, 64) || release.sizeBytes <= 0
        || runtimeId != QLatin1String(kRuntimeId) || !vsplFormat)
        throw FormatError("Invalid Zelmora TTS model release metadata");
    release.downloadUrls = collectDownloadUrls(map, release.downloadPath, primaryBaseUrl);
    // An empty or absent name keeps the member's default, as does platform below.
    if (const QString name = looseText(map, "name"); !name.isEmpty())
        release.name = name;
    if (const QString platform = looseText(map, "platform"); !platform.isEmpty())
        release.platform = platform;
    return release;
}

ZelmoraTtsModelRelease ZelmoraTtsModelRelease::fromJson(const ordered_json &map)
{
    return fromJson(map, ApiSettings::current().primaryBaseUrl);
}

ordered_json ZelmoraTtsModelRelease::toJson() const
{
    ordered_json map = ordered_json::object();
    map["id"] = id;
    map["name"] = name;
    map["version"] = version;
    map["platform"] = platform;
    map["runtimeId"] = runtimeId;
    map["downloadPath"] = downloadPath;
    ordered_json urls = ordered_json::array();
    for (const QString &url : downloadUrls)
        urls.push_back(url);
    map["downloadUrls"] = std::move(urls);
    map["sizeBytes"] = sizeBytes;
    map["sha256"] = sha256;
    return map;
}

// Name, download path and addresses are left out, so a release that was merely renamed or moved
// still matches; operator== compares those too.
bool ZelmoraTtsModelRelease::samePackage(const ZelmoraTtsModelRelease &other) const
{
    return id == other.id && version == other.version && platform == other.platform && sha256 == other.sha256
        && sizeBytes == other.sizeBytes;
}

bool ZelmoraTtsModelRelease::matchesPlatform() const
{
    return platform == QLatin1String(PlatformWords::kAllPlatforms)
        || platform == QLatin1String(PlatformWords::kSpeechModelPlatform);
}
