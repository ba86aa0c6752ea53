/*
 * Converts an update announcement to an UpdateInfo and back. Members are mostly read as text
 * whatever their scalar type, and a non-object or an unusable member falls back to defaults
 * instead of raising a format error.
 */
#include "app/models/update/update_info.h"

#include "app/config/api_config.h"
#include "app/utils/json/json.h"

namespace {

// A member in its text form: a string as it stands, a number or boolean as JSON writes it.
QString memberText(const ordered_json &json, std::string_view key)
{
    const auto member = json.find(key);
    if (member == json.end())
        return {};
    return json::toString(*member).value_or(QString());
}

} // namespace

UpdateInfo UpdateInfo::fromJson(const ordered_json &json, const ApiConfig &api)
{
    UpdateInfo info;
    if (!json.is_object())
        return info;
    info.version = memberText(json, "version");
    const QString build = memberText(json, "buildNumber");
    bool parsed = false;
    // A build of "42" or 42 gives 42; text that is no whole decimal number, such as "12.5", gives
    // 0.
    const qint64 buildNumber = (build.isEmpty() ? QStringLiteral("0") : build).toLongLong(&parsed, 10);
    info.buildNumber = parsed ? buildNumber : 0;
    info.releaseNotes = memberText(json, "releaseNotes");
    info.downloadUrl = api.resolvePrimaryDownloadUrl(memberText(json, "downloadUrl"));
    const auto forced = json.find("isForceUpdate");
    // The type is tested before get<bool>, which throws on any other kind of value.
    info.isForceUpdate = forced != json.end() && forced->is_boolean() && forced->get<bool>();
    info.sha256 = memberText(json, "sha256").toLower();
    return info;
}

ordered_json UpdateInfo::toJson() const
{
    // Pairs that each start with a text make this list a JSON object rather than an array.
    return ordered_json {{"version", version}, {"buildNumber", buildNumber}, {"releaseNotes", releaseNotes},
        {"downloadUrl", downloadUrl}, {"isForceUpdate", isForceUpdate}, {"sha256", sha256}};
}
