/*
 * Reads and writes a saved draft as a JSON object. Reading is strict, with a FormatError for any
 * unusable field, and the time is converted between ISO text and microseconds on the way.
 */
#include "app/models/secretary/ai_secretary_draft.h"

#include "app/utils/errors/format_error.h"
#include "app/utils/json/json.h"

using ordered_json = nlohmann::ordered_json;

AiSecretaryDraft AiSecretaryDraft::fromJson(const ordered_json &object)
{
    // A value that is no object yields none for each key, and so fails below like a missing field.
    const auto field = [&object](const char *key) -> std::optional<QString> {
        const ordered_json *value = object.is_object() ? json::find(object, key) : nullptr;
        if (value == nullptr || !value->is_string())
            return std::nullopt;
        return QString::fromStdString(value->get<std::string>());
    };
    const std::optional<QString> id = field("id");
    const std::optional<QString> title = field("title");
    const std::optional<QString> text = field("text");
    const std::optional<QString> updatedAt = field("updatedAt");
    // Only the id must be non-empty; an empty title or text is accepted.
    if (!id || !title || !text || !updatedAt || id->isEmpty())
        throw FormatError("Invalid secretary draft");
    const std::optional<qint64> time = json::parseIsoTimeMicros(*updatedAt);
    if (!time)
        throw FormatError("Invalid date format: " + updatedAt->toStdString());
    return AiSecretaryDraft {*id, *title, *text, *time};
}

ordered_json AiSecretaryDraft::toJson() const
{
    ordered_json object = ordered_json::object();
    object["id"] = id.toStdString();
    object["title"] = title.toStdString();
    object["text"] = text.toStdString();
    object["updatedAt"] = json::formatIsoUtc(updatedAtMicros).toStdString();
    return object;
}
