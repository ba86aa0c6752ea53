#pragma once

#include "app/config/api_settings.h"
#include "app/models/media/media_insert_result.h"
#include "app/models/media/uploaded_media_item.h"

#include <optional>

class Clock;

// How the media hub turns what its insert dialog uploaded into an item of its uploads list.
namespace MediaUploadRegistration {

// The cover: the result's own, else the video platform's still of the video the YouTube address names.
std::optional<QString> resolveThumbnailUrl(const MediaInsertResult &result, const ApiSettings &settings);
// None when the result carries no address at all.
std::optional<UploadedMediaItem> uploadedItem(
    const MediaInsertResult &result, const Clock &clock, const ApiSettings &settings);
// "Аудио жүктелді" or "Видео жүктелді".
QString snackBarMessage(const MediaInsertResult &result);

} // namespace MediaUploadRegistration
