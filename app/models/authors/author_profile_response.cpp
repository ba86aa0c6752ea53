/*
 * Builds an author's profile from JSON and derives from it the lists that are shown. Reading is
 * lenient: missing members turn into defaults, empty optionals or empty lists instead of errors.
 * The derived lists are not stored; each call filters the fields again and returns copies. A story
 * among the authored items counts as a work, while the rest go to the materials, so the two
 * methods have to agree on isStory().
 */
#include "app/models/authors/author_profile_response.h"

#include "app/models/authors/author_values.h"
#include "app/utils/authors/author_catalog_fallback.h"

#include <QSet>

using authorValues::member;
using authorValues::nullableString;

namespace {

// Record needs a static fromJson. A null pointer is accepted, so the result of member() can be
// passed on unchecked.
template<typename Record>
QList<Record> parseList(const ordered_json *value)
{
    QList<Record> records;
    if (value == nullptr || !value->is_array())
        return records;
    for (const ordered_json &element : *value) {
        if (element.is_object())
            records += Record::fromJson(element);
    }
    return records;
}

} // namespace

QList<AuthorArticleItem> AuthorProfileResponse::stories() const
{
    QList<AuthorArticleItem> result;
    for (const AuthorArticleItem &item : authoredStories) {
        if (item.isStory())
            result += item;
    }
    return result;
}

qint64 AuthorProfileResponse::totalWorksCount() const
{
    // With 2 books and 3 authored items, 1 of them a story, the total is 3. Research books about
    // the author are not counted.
    return authoredBooks.size() + stories().size();
}

QList<AuthorArticleItem> AuthorProfileResponse::materials() const
{
    QList<AuthorArticleItem> result;
    // One set serves both lists, so an item that is authored and also listed as being about the
    // author appears once, in its authored place. Items with empty ids count as duplicates of one
    // another too.
    QSet<QString> seen;
    for (const QList<AuthorArticleItem> *list : {&authoredStories, &articlesAboutAuthor}) {
        for (const AuthorArticleItem &item : *list) {
            // A story is a work, never a material, also when it is about the author.
            if (item.isStory() || seen.contains(item.id))
                continue;
            seen.insert(item.id);
            result += item;
        }
    }
    return result;
}

QList<AuthorWebMaterial> AuthorProfileResponse::webMaterialsOf(AuthorMaterialKind kind) const
{
    QList<AuthorWebMaterial> result;
    for (const AuthorWebMaterial &material : webMaterials) {
        // The biography test is needed because materialKind() has no biography kind: such a link
        // would be sorted by its label or title, or end up as an article.
        if (!material.isBiography() && material.materialKind() == kind)
            result += material;
    }
    return result;
}

QList<AuthorWebMaterial> AuthorProfileResponse::biographyMaterials() const
{
    QList<AuthorWebMaterial> result;
    for (const AuthorWebMaterial &material : webMaterials) {
        // This is the exact complement of the filter in webMaterialsOf(), so a link lands either
        // here or under one kind.
        if (material.isBiography())
            result += material;
    }
    return result;
}

AuthorProfileResponse AuthorProfileResponse::fromJson(const ordered_json &object)
{
    AuthorProfileResponse profile;
    profile.name = authorValues::text(member(object, "name")).trimmed();
    profile.initials = authorValues::text(member(object, "initials")).trimmed();
    // The name must be read before this step, which derives the initials from it. Initials of
    // blanks were trimmed to nothing above and are replaced as well.
    if (profile.initials.isEmpty())
        profile.initials = AuthorCatalogFallback::buildInitials(profile.name);
    if (const ordered_json *aliases = member(object, "aliases"); aliases != nullptr && aliases->is_array()) {
        for (const ordered_json &alias : *aliases) {
            // A null element reads as an empty text and is therefore left out.
            const QString text = authorValues::text(&alias);
            if (!text.isEmpty())
                profile.aliases += text;
        }
    }
    profile.avatarUrl = nullableString(member(object, "avatarUrl"));
    profile.subtitle = authorValues::text(member(object, "subtitle"), kDefaultSubtitle);
    profile.birthDeathYears = nullableString(member(object, "birthDeathYears"));
    profile.biographySummary = nullableString(member(object, "biographySummary"));
    profile.wikipediaUrl = nullableString(member(object, "wikipediaUrl"));
    profile.biographySections = parseList<AuthorBiographySection>(member(object, "biographySections"));
    profile.authoredBooks = parseList<AuthorBookItem>(member(object, "authoredBooks"));
    profile.authoredStories = parseList<AuthorArticleItem>(member(object, "authoredStories"));
    profile.researchBooksAboutAuthor = parseList<AuthorBookItem>(member(object, "researchBooksAboutAuthor"));
    profile.articlesAboutAuthor = parseList<AuthorArticleItem>(member(object, "articlesAboutAuthor"));
    profile.webMaterials = parseList<AuthorWebMaterial>(member(object, "webMaterials"));
    profile.relatedAuthors = parseList<AuthorCircleItem>(member(object, "relatedAuthors"));
    return profile;
}
