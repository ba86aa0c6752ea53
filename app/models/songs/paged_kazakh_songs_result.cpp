/*
 * Reads one page of songs with its counts from JSON and fills in counts that are missing or
 * unreadable.
 */
#include "app/models/songs/paged_kazakh_songs_result.h"

#include "app/models/songs/song_json_readers.h"

#include <algorithm>

PagedKazakhSongsResult PagedKazakhSongsResult::fromJson(const ordered_json &map)
{
    PagedKazakhSongsResult result;
    // A null "items" passes as absent and gives an empty page; any other value that is not a list
    // throws.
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
    // Rounded up without adding first: a server's count may be the largest number there is.
    const qint64 count = std::max<qint64>(0, result.totalCount);
    // With 121 songs and 40 per page this is 3 + 1 = 4; with 120 it is 3. No songs give 0 pages,
    // and the result is used only when the server's totalPages cannot be read.
    const qint64 computed = pageSize >= 1 ? count / pageSize + (count % pageSize > 0 ? 1 : 0) : 1;
    result.totalPages = songJson::asInt(songJson::member(map, "totalPages"), computed);
    return result;
}
