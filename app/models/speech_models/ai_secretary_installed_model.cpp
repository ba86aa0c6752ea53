/*
 * Converts the record of an installed release to and from JSON, leaving the nested release to its
 * own reader and writer.
 */
#include "app/models/speech_models/ai_secretary_installed_model.h"

#include "app/models/speech_models/model_record_fields.h"
#include "app/utils/errors/format_error.h"

AiSecretaryInstalledModel AiSecretaryInstalledModel::fromJson(const ordered_json &map)
{
    if (!map.is_object())
        throw FormatError("Invalid installed model");
    const auto model = map.find("model");
    const std::optional<qint64> revision = modelRecordFields::integer(map, "revision");
    // The outer record is checked before the release is read, so a bad revision is reported even
    // if the release is bad too. Revision 0 is valid.
    if (model == map.end() || !model->is_object() || !revision || *revision < 0)
        throw FormatError("Invalid installed model");
    return AiSecretaryInstalledModel {AiSecretaryModelRelease::fromJson(*model), *revision};
}

ordered_json AiSecretaryInstalledModel::toJson() const
{
    ordered_json map = ordered_json::object();
    map["model"] = model.toJson();
    map["revision"] = revision;
    return map;
}
