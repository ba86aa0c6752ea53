#include "app/models/media/uploaded_media_item.h"

namespace {

bool isNonBlank(const std::optional<QString> &text)
{
    return text && !text->trimmed().isEmpty();
}

} // namespace

bool UploadedMediaItem::hasAnyPlayableSource() const
{
    return isNonBlank(previewUrl) || isNonBlank(youtubeUrl) || isNonBlank(tencentUrl) || isNonBlank(fallbackMediaUrl);
}

bool UploadedMediaItem::belongsToCourse() const
{
    return isNonBlank(courseId);
}
