/*
 * Loads the bookshelf snapshot from the asset bundle and gathers the identifiers under its "books"
 * list into a set, turning exceptions into a failure text for the caller.
 */
#include "app/services/books/packed_cover_ids.h"

#include "app/platform/files/asset_bundle.h"
#include "app/utils/json/json.h"

#include <stdexcept>

namespace {

// The identifier as text, whatever JSON kind the snapshot gives it in.
QString packedIdText(const ordered_json &value)
{
    if (value.is_null())
        return {};
    // A string is taken without its JSON quotes, which dump would keep; a number such as 42
    // becomes "42" through dump.
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

} // namespace

namespace packedCoverIds {

Read read(const QString &assetRoot, const QString &key)
{
    Read result;
    try {
        const QByteArray text = AssetBundle(assetRoot).load(key);
        const std::optional<ordered_json> root = json::parse(text.toStdString());
        if (!root)
            throw std::runtime_error("The snapshot is not JSON");
        // Valid JSON without a "books" list gives an empty set and no failure text.
        if (root->is_object() && root->contains("books") && (*root)["books"].is_array()) {
            for (const ordered_json &book : (*root)["books"]) {
                if (!book.is_object())
                    continue;
                // A missing id is read as null, which becomes empty text and is skipped below.
                const QString id = packedIdText(book.contains("id") ? book["id"] : ordered_json()).trimmed();
                if (!id.isEmpty())
                    result.ids.insert(id);
            }
        }
    } catch (const std::exception &error) {
        result.failure = QString::fromUtf8(error.what());
    }
    return result;
}

} // namespace packedCoverIds
