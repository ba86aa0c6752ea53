#pragma once

#include <QString>
#include <QtGlobal>
#include <nlohmann/json_fwd.hpp>

// One text of the AI secretary saved on this device.
struct AiSecretaryDraft {
    QString id;
    QString title;
    // Stored as typed, never trimmed.
    QString text;
    // UTC epoch microseconds of the last save.
    qint64 updatedAtMicros = 0;

    // Throws FormatError "Invalid secretary draft" unless the four fields are strings and the id is not empty, and
    // the parser's FormatError for an `updatedAt` that is no ISO 8601 date-time.
    static AiSecretaryDraft fromJson(const nlohmann::ordered_json &object);
    // {"id", "title", "text", "updatedAt"} in this order; the time in UTC ending in Z, microseconds when not zero.
    nlohmann::ordered_json toJson() const;

    bool operator==(const AiSecretaryDraft &) const = default;
};
