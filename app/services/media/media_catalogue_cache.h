#pragma once

#include "app/models/courses/course.h"
#include "app/models/media/uploaded_media_item.h"

#include <QDateTime>
#include <QList>
#include <QString>

class KvStore;

// The media hub's two stored keys, which the book summaries read too: the catalogue snapshot (an object whose
// "courses" lists course objects) and the cached uploads list. Readers never fail: what cannot be read is empty.
namespace MediaCatalogueCache {

inline const QString kSnapshotKey = QStringLiteral("media.catalog.snapshot.v1");
inline const QString kUploadsKey = QStringLiteral("media.uploaded_videos.v1");
constexpr int kMaxUploads = 20;
constexpr int kMaxCourses = 80;

// The snapshot's courses (its object elements); empty when it is no object or its "courses" no list.
QList<Course> readSnapshotCourses(const KvStore &store);
// The snapshot object, or an empty one when it is missing or unreadable.
ordered_json readSnapshotObject(const KvStore &store);
// The cached uploads (object elements only); empty when the value is no readable list.
QList<UploadedMediaItem> readUploads(const KvStore &store, const QDateTime &now);
// The first 20 items in their cached form, as one JSON list text.
QString encodeUploads(const QList<UploadedMediaItem> &items);

} // namespace MediaCatalogueCache
