/*
 * Reads and writes a bookmark, strict about the page number, title and note but lenient about the
 * scroll position. Each member goes through one lookup that turns a missing key into null, so the
 * type tests that follow decide between keeping the default, throwing and storing the value.
 */
#include "app/models/progress/bookmark_model.h"

#include "app/utils/errors/format_error.h"

#include <algorithm>
#include <limits>

namespace {

// The member, or null when it is absent (a stored null and a missing key read alike).
const ordered_json &bookmarkMember(const ordered_json &object, const char *key)
{
    // Static because a reference to it is returned and must outlive the call.
    static const ordered_json none;
    const auto found = object.find(key);
    return found == object.end() ? none : *found;
}

} // namespace

BookmarkModel BookmarkModel::fromJson(const ordered_json &object)
{
    if (!object.is_object())
        throw FormatError("a bookmark is not an object");
    BookmarkModel bookmark;
    const ordered_json &page = bookmarkMember(object, "pageNumber");
    if (!page.is_null() && !page.is_number_integer())
        throw FormatError("a bookmark's pageNumber is not an integer");
    // Unsigned is tested first because nlohmann counts unsigned values as integers too. Values
    // above the qint64 maximum are capped; converted directly, 9223372036854775808 would come out
    // negative.
    if (page.is_number_unsigned())
        bookmark.pageNumber
            = qint64(std::min<quint64>(page.get<quint64>(), quint64(std::numeric_limits<qint64>::max())));
    else if (page.is_number_integer())
        bookmark.pageNumber = page.get<qint64>();
    const ordered_json &scroll = bookmarkMember(object, "scrollPosition");
    // A value of another type, even a text, leaves the position empty without an error.
    if (scroll.is_number_float())
        bookmark.scrollPosition = scroll.get<double>();
    const ordered_json &title = bookmarkMember(object, "title");
    if (!title.is_null() && !title.is_string())
        throw FormatError("a bookmark's title is not a text");
    if (title.is_string())
        bookmark.title = QString::fromStdString(title.get<std::string>());
    const ordered_json &note = bookmarkMember(object, "note");
    if (!note.is_null() && !note.is_string())
        throw FormatError("a bookmark's note is not a text");
    if (note.is_string())
        bookmark.note = QString::fromStdString(note.get<std::string>());
    return bookmark;
}

ordered_json BookmarkModel::toJson() const
{
    ordered_json object = ordered_json::object();
    object["pageNumber"] = pageNumber;
    object["scrollPosition"] = scrollPosition ? ordered_json(*scrollPosition) : ordered_json();
    object["title"] = title;
    object["note"] = note ? ordered_json(*note) : ordered_json();
    return object;
}
