/*
 * Reads the two stored JSON texts of the media catalogue into model objects and encodes the
 * uploads list for storing. The readers share one parsing step and then check the shape
 * themselves, so a missing key, a blank text and a wrong shape all end as an empty result.
 */
#include "app/services/media/media_catalogue_cache.h"

#include "app/storage/kv_store.h"

namespace MediaCatalogueCache {

namespace {

std::optional<ordered_json> readJson(const KvStore &store, const QString &key)
{
    const std::optional<QString> text = store.getString(key);
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return json::parse(text->toStdString());
}

} // namespace

ordered_json readSnapshotObject(const KvStore &store)
{
    std::optional<ordered_json> root = readJson(store, kSnapshotKey);
    if (!root || !root->is_object())
        return ordered_json::object();
    // The move hands over the parsed tree; returning the dereferenced optional plainly would copy
    // it.
    return std::move(*root);
}

QList<Course> readSnapshotCourses(const KvStore &store)
{
    QList<Course> courses;
    try {
        const std::optional<ordered_json> root = readJson(store, kSnapshotKey);
        // The contains() check must come first, because operator[] on a const object requires the
        // key to exist.
        if (!root || !root->is_object() || !root->contains("courses") || !(*root)["courses"].is_array())
            return {};
        for (const ordered_json &element : (*root)["courses"]) {
            if (element.is_object())
                courses.append(Course::fromJson(element));
        }
    } catch (const std::exception &) {
        // An element that is no object is skipped alone, but one whose conversion throws empties
        // the whole result.
        return {};
    }
    return courses;
}

QList<UploadedMediaItem> readUploads(const KvStore &store, const QDateTime &now)
{
    QList<UploadedMediaItem> items;
    try {
        const std::optional<ordered_json> root = readJson(store, kUploadsKey);
        if (!root || !root->is_array())
            return {};
        for (const ordered_json &element : *root) {
            if (element.is_object())
                items.append(UploadedMediaItem::fromJson(element, now));
        }
    } catch (const std::exception &) {
        return {};
    }
    return items;
}

QString encodeUploads(const QList<UploadedMediaItem> &items)
{
    ordered_json list = ordered_json::array();
    // Keeps the front of the list, so the caller's order decides which items survive.
    for (qsizetype i = 0; i < items.size() && i < kMaxUploads; ++i)
        list.push_back(items[i].toJson());
    return QString::fromStdString(list.dump());
}

} // namespace MediaCatalogueCache
