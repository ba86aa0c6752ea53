#pragma once

#include "app/models/media/media_video_upload_result.h"
#include "app/utils/json/json.h"

#include <QByteArray>
#include <QString>
#include <optional>

class ApiConfig;

// Reads the media library's upload answer, whatever its shape: bare or wrapped records, keys in any case, texts,
// numbers or nulls under them.
namespace mediaUploadReply {

// Always an object: the answer's object, the first object of an answer list, else {"value": the answer's text};
// an empty answer gives the empty object.
ordered_json decode(const QByteArray &body);

// The result of a decoded answer; the sent type and YouTube address fill in what the answer leaves out.
MediaVideoUploadResult read(const ordered_json &decoded, const QString &sentMediaType,
    const std::optional<QString> &sentYoutubeUrl, const ApiConfig &api);

// A media address made absolute and https (plain http only for a loopback host); empty stays empty.
QString normalizeMediaUrl(const QString &text, const ApiConfig &api);
// A platform address kept only when it is not the back end's own media file.
std::optional<QString> sanitizePlatformUrl(const std::optional<QString> &text, const ApiConfig &api);
// An integer unchanged, a real to the nearest integer, a text parsed as a decimal integer; else none.
std::optional<int> parseNullableInt(const ordered_json *value);

} // namespace mediaUploadReply
