#pragma once

#include "app/models/media/uploaded_media_item.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// How the media hub brings a known upload in line with the back end's media list, and how it recognises
// uploads that are really a course's lesson media.
namespace UploadedMediaMerge {

// The item with the server object's fields; the site origin resolves relative addresses.
UploadedMediaItem mergeServerState(
    const UploadedMediaItem &item, const ordered_json &serverObject, const QString &siteOrigin);
// Keeps the back end's own media file out of a platform field: none for blank, for the fallback itself and for
// the site's own media paths.
std::optional<QString> sanitizePlatformUrl(
    const std::optional<QString> &url, const std::optional<QString> &fallbackMediaUrl, const QString &siteOrigin);
QList<MediaVideoPlatformResult> resolvePlatformResults(const QList<MediaVideoPlatformResult> &results,
    const std::optional<QString> &errorMessage, const std::optional<QString> &status,
    const std::optional<QString> &tencentUrl, const std::optional<QString> &youtubeUrl);
// Equal in everything the list shows; the upload time and cover bytes are not compared.
bool itemsEqual(const UploadedMediaItem &a, const UploadedMediaItem &b);

// Lower case, letters of the two alphabets and digits only.
QString normalizeTitle(const QString &text);
// Adds each short non-address value in lower case, and every GUID found in a value.
void addMediaIdCandidates(QSet<QString> &ids, const QList<std::optional<QString>> &values);

} // namespace UploadedMediaMerge
