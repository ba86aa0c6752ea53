/*
 * Reads a web link from JSON and classifies it, by an exact match of the type for biographies and
 * by the shared keyword rules for the kind.
 */
#include "app/models/authors/author_web_material.h"

#include "app/models/authors/author_values.h"

using namespace Qt::StringLiterals;
using authorValues::member;

bool AuthorWebMaterial::isBiography() const
{
    return materialType.toLower() == u"biography"_s;
}

AuthorMaterialKind AuthorWebMaterial::materialKind() const
{
    return authorMaterialKinds::of(materialType, materialTypeLabel, title);
}

AuthorWebMaterial AuthorWebMaterial::fromJson(const ordered_json &object)
{
    // The values are matched to the fields by position, so their order must follow the
    // declaration; swapped strings would still compile.
    return AuthorWebMaterial {authorValues::text(member(object, "title")), authorValues::text(member(object, "url")),
        authorValues::text(member(object, "sourceName")),
        authorValues::text(member(object, "materialType"), kArticleType),
        authorValues::text(member(object, "materialTypeLabel"), kMaterialLabel),
        authorValues::nullableString(member(object, "snippet"))};
}
