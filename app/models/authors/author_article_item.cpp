/*
 * Builds an author's article entry from JSON and classifies it by its stored type, label and
 * title. The kind is worked out on each call, so it follows the current fields.
 */
#include "app/models/authors/author_article_item.h"

#include "app/models/authors/author_values.h"

using namespace Qt::StringLiterals;
using authorValues::member;
using authorValues::nullableString;

bool AuthorArticleItem::isStory() const
{
    return articleType.toLower() == u"story"_s;
}

AuthorMaterialKind AuthorArticleItem::materialKind() const
{
    return authorMaterialKinds::of(articleType, articleTypeLabel, title);
}

AuthorArticleItem AuthorArticleItem::fromJson(const ordered_json &object)
{
    // The values are positional and must follow the field order in the struct; neighbouring fields
    // share a type, so a swap would still compile.
    return AuthorArticleItem {authorValues::text(member(object, "id")), authorValues::text(member(object, "title")),
        nullableString(member(object, "summary")), nullableString(member(object, "author")),
        nullableString(member(object, "thumbnailUrl")), authorValues::text(member(object, "articleType"), kGeneralType),
        authorValues::text(member(object, "articleTypeLabel"), kArticleLabel),
        authorValues::toInt(member(object, "viewCount"))};
}
