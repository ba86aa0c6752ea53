/*
 * Reads and writes the record of an installed speech synthesis model. The nested release decides
 * whether the record is accepted, as its parser's errors pass straight through; a bad revision or
 * archive path only falls back to a default.
 */
#include "app/models/speech_models/zelmora_tts_installed_model.h"

#include "app/config/api_settings.h"
#include "app/models/speech_models/model_record_fields.h"
#include "app/utils/errors/format_error.h"

ZelmoraTtsInstalledModel ZelmoraTtsInstalledModel::fromJson(const ordered_json &map, const QString &primaryBaseUrl)
{
    const auto release = map.is_object() ? map.find("release") : map.end();
    if (!map.is_object() || release == map.end() || !release->is_object())
        throw FormatError("Invalid Zelmora TTS model release metadata");
    ZelmoraTtsInstalledModel installed;
    installed.release = ZelmoraTtsModelRelease::fromJson(*release, primaryBaseUrl);
    // A missing or non-numeric revision gives 0; 3.9 gives 3.
    installed.revision = modelRecordFields::truncatedNumber(map, "revision").value_or(0);
    // A path of another JSON type leaves archivePath empty rather than failing the record.
    if (const auto path = map.find("archivePath"); path != map.end() && path->is_string())
        installed.archivePath = QString::fromStdString(path->get<std::string>());
    return installed;
}

ZelmoraTtsInstalledModel ZelmoraTtsInstalledModel::fromJson(const ordered_json &map)
{
    return fromJson(map, ApiSettings::current().primaryBaseUrl);
}

ordered_json ZelmoraTtsInstalledModel::toJson() const
{
    ordered_json map = ordered_json::object();
    map["release"] = release.toJson();
    map["revision"] = revision;
    map["archivePath"] = archivePath;
    return map;
}
