/*
 * Turns loosely keyed JSON into a book card and writes the card back under one fixed set of names.
 * Reading tries the alternative keys of a field in order and lets the first non-null value decide;
 * writing puts null where a field holds nothing.
 */
#include "app/models/books/book_card_data.h"

#include "app/config/api_settings.h"
#include "app/config/installed_sanitizers.h"
#include "app/utils/text/content_text.h"

#include <initializer_list>

namespace {

// The text form of the first key that holds a value.
std::optional<QString> firstText(const ordered_json &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const ordered_json &value = contentText::member(object, key);
        // Null counts as missing, so {"id": null, "bookId": 7} takes bookId. An empty text is a
        // value and ends the search.
        if (!value.is_null())
            return contentText::textForm(value);
    }
    return std::nullopt;
}

bool isNoneOrEmpty(const std::optional<QString> &text)
{
    return !text || text->isEmpty();
}

} // namespace

BookCardData BookCardData::fromJson(const ordered_json &object)
{
    BookCardData card;
    card.id = firstText(object, {"id", "bookId", "book_id"});
    card.title = firstText(object, {"title", "bookTitle", "book_title"});
    card.author = firstText(object, {"author", "bookAuthor", "book_author"});
    // Only the first non-null address is tried: if the sanitizer gives none for it, the card has
    // no picture and the later keys are not consulted.
    if (const auto thumbnail
        = firstText(object, {"thumbnailUrl", "bookThumbnailUrl", "book_thumbnail_url", "coverUrl"}))
        card.thumbnailUrl
            = sanitizeNetworkUrl(*thumbnail, ApiSettings::current().siteOriginUrl(), RelativeUrl::PrependBase);
    card.description = firstText(object, {"description", "bookDescription", "book_description"});
    card.subtitle = firstText(object, {"subtitle", "bookSubtitle", "book_subtitle"});
    return card;
}

bool BookCardData::isEmpty() const
{
    // Author, description and subtitle do not count: a card holding these alone is still empty.
    return isNoneOrEmpty(id) && isNoneOrEmpty(title) && isNoneOrEmpty(thumbnailUrl);
}

ordered_json BookCardData::toJson() const
{
    const auto text = [](const std::optional<QString> &value) { return value ? ordered_json(*value) : ordered_json(); };
    ordered_json object = ordered_json::object();
    object["id"] = text(id);
    object["title"] = text(title);
    object["author"] = text(author);
    object["thumbnailUrl"] = text(thumbnailUrl);
    object["description"] = text(description);
    object["subtitle"] = text(subtitle);
    return object;
}
