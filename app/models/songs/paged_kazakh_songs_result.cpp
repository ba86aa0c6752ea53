#include "app/models/songs/paged_kazakh_songs_result.h"

#include "app/models/songs/song_json_readers.h"

PagedKazakhSongsResult PagedKazakhSongsResult::fromJson(const ordered_json &map)
{
    PagedKazakhSongsResult result;
    if (const ordered_json *items = songJson::member(map, "items")) {
        if (!items->is_array())
            throw FormatError("song page: \"items\" is not a list");
        for (const ordered_json &item : *items)
            if (item.is_object())
                result.items.append(KazakhSongItem::fromJson(item));
    }
    result.totalCount = songJson::asInt(songJson::member(map, "totalCount"), result.items.size());
    const qint64 pageSize = songJson::asInt(songJson::member(map, "pageSize"), 40);
    result.page = songJson::asInt(songJson::member(map, "page"), 1);
    const qint64 computed = pageSize >= 1 ? (result.totalCount + pageSize - 1) / pageSize : 1;
    result.totalPages = songJson::asInt(songJson::member(map, "totalPages"), computed);
    return result;
}
