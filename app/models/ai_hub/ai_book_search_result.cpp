/*
 * Builds the same book record from two sources: a search hit with varying key names, or a
 * catalogue book already parsed. Only the JSON path supplies a placeholder title and cleans the
 * cover address here.
 */
#include "app/models/ai_hub/ai_book_search_result.h"

#include "app/models/ai_hub/ai_book_fields.h"
#include "app/models/books/book_model.h"

using namespace Qt::StringLiterals;
using aiBookFields::firstNonEmptyText;

AiBookSearchResult AiBookSearchResult::fromJson(const ordered_json &object, const QString &siteOrigin)
{
    AiBookSearchResult result;
    // The slug and then the title serve as last resorts, so a hit with only the title "Abai" gets
    // that as its id.
    result.id = firstNonEmptyText(object, {"id", "bookId", "sourceBookId", "itemId", "slug", "title"}).value_or(QString());
    result.title = firstNonEmptyText(object, {"title", "name", "bookTitle", "sourceTitle", "translatedTitle"})
                       .value_or(u"Белгісіз кітап"_s);
    result.author = firstNonEmptyText(object, {"author", "bookAuthor", "sourceAuthor", "writer"});
    result.description = firstNonEmptyText(object, {"description", "summary", "snippet", "excerpt"});
    result.coverUrl = aiBookFields::cleanUrl(
        firstNonEmptyText(object, {"coverUrl", "thumbnailUrl", "coverImageUrl", "imageUrl", "posterUrl"}), siteOrigin);
    return result;
}

AiBookSearchResult AiBookSearchResult::fromBookModel(const BookModel &book)
{
    AiBookSearchResult result;
    result.id = book.id;
    result.title = book.title;
    result.author = book.author;
    result.description = book.description;
    const QString thumbnail = book.getValidThumbnailUrl();
    // An empty address is left out so that coverUrl is none, not an engaged empty text.
    if (!thumbnail.isEmpty())
        result.coverUrl = thumbnail;
    return result;
}
