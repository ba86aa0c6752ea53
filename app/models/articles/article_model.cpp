/*
 * Turns loosely shaped article JSON into one record, writes it back in a single form, and answers
 * questions about the finished record. fromJson goes through the pick helpers, which walk a list
 * of key spellings and take the first usable value, then fills gaps across fields: pictures stand
 * in for each other, and category and type fall back to nested objects. The getters keep no cache;
 * they pass the stored texts to the token, family and picture-address helpers on every call.
 */
#include "app/models/articles/article_model.h"

#include "app/models/articles/article_duplicates.h"
#include "app/models/articles/article_families.h"
#include "app/models/articles/article_format_error.h"
#include "app/models/articles/article_media_paths.h"
#include "app/models/articles/article_picture_urls.h"
#include "app/models/articles/article_tag_tokens.h"
#include "app/models/articles/article_texts.h"
#include "app/models/articles/article_values.h"
#include "app/models/segments/segment_tag_utils.h"
#include "app/utils/text/content_text.h"

using articleValues::firstPresent;
using articleValues::textOf;
using contentText::member;

namespace {

// The member's text form, trimmed; none when that is blank.
std::optional<QString> nonBlankTrimmed(const QString &text)
{
    QString trimmed = contentText::trimmed(text);
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(std::move(trimmed));
}

ordered_json optionalText(const std::optional<QString> &text)
{
    return text ? ordered_json(*text) : ordered_json();
}

// The list of "categories", else "Categories"; a member of any other kind fails the whole record.
QList<ArticleCategorySlimModel> readCategories(const ordered_json &object)
{
    const ordered_json &raw = firstPresent(object, {"categories", "Categories"});
    QList<ArticleCategorySlimModel> categories;
    if (raw.is_null())
        return categories;
    if (!raw.is_array())
        throw ArticleFormatError(QStringLiteral("categories is not a list: ") + json::compactText(raw).left(80));
    // Elements that are no objects are dropped without failing the record: [5, {"id": 1}] gives
    // one category.
    for (const ordered_json &element : raw) {
        if (element.is_object())
            categories.append(ArticleCategorySlimModel::fromJson(element));
    }
    return categories;
}

using Keys = std::initializer_list<const char *>;

std::optional<qint64> parseInt(const ordered_json &value)
{
    return articleValues::truncatedInteger(value);
}

// Any number but zero is true. Null, lists, objects and other words, such as "yes", give the
// fallback, so the caller's default decides for a missing member.
bool parseBool(const ordered_json &value, bool fallback)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0;
    if (value.is_string()) {
        const QString lower = contentText::string(value).toLower(); // not trimmed: " true" keeps the fallback
        if (lower == u"true" || lower == u"1")
            return true;
        if (lower == u"false" || lower == u"0")
            return false;
    }
    return fallback;
}

// A blank value does not end the search: with "contentJson" blank and "body" set to "Text", the
// result is "Text". Lists and objects are kept as compact JSON text, which lets tags and content
// arrive either as text or as structure.
std::optional<QString> pickString(const ordered_json &object, Keys keys)
{
    if (!object.is_object())
        return std::nullopt;
    for (const char *key : keys) {
        const ordered_json &value = member(object, key);
        if (value.is_null())
            continue;
        const QString text = (value.is_object() || value.is_array()) ? json::compactText(value) : *textOf(value);
        if (std::optional<QString> picked = nonBlankTrimmed(text))
            return picked;
    }
    return std::nullopt;
}

// Skips objects and lists rather than turning them into text. That lets fromJson name "category"
// among the name keys: "Sport" is taken as it is, while {"name": "Sport"} is left to
// pickNestedString. The word "null" in any case counts as missing.
std::optional<QString> pickScalarString(const ordered_json &object, Keys keys)
{
    if (!object.is_object())
        return std::nullopt;
    for (const char *key : keys) {
        const ordered_json &value = member(object, key);
        if (value.is_null() || value.is_object() || value.is_array())
            continue;
        std::optional<QString> picked = nonBlankTrimmed(*textOf(value));
        if (picked && picked->toLower() != u"null")
            return picked;
    }
    return std::nullopt;
}

std::optional<QString> pickNestedString(const ordered_json &value, Keys keys)
{
    if (!value.is_object())
        return std::nullopt;
    // Both the members and the wanted keys are lower-cased, so "ID", "Id" and "id" all match; the
    // order of `keys` still sets the priority.
    const articleValues::LowerCasedMembers lowered = articleValues::lowerCasedMembers(value);
    for (const char *key : keys) {
        const ordered_json *found = articleValues::findLowerCased(lowered, articleValues::lowerCasedKey(key));
        if (!found || found->is_null() || found->is_object() || found->is_array())
            continue;
        if (std::optional<QString> picked = nonBlankTrimmed(*textOf(*found)))
            return picked;
    }
    return std::nullopt;
}

} // namespace

// Values are gathered in locals first, because some fields borrow from others and the return
// statement moves several locals away. A record with just a cover "/c.jpg" ends with that path in
// both picture fields.
ArticleModel ArticleModel::fromJson(const ordered_json &object)
{
    const std::optional<QString> thumbnailCandidate
        = ArticleMediaPaths::normalizeMediaPath(ArticleMediaPaths::pickMediaString(object,
            {"thumbnailUrl", "ThumbnailUrl", "thumbnailURL", "thumbnail_url", "thumbnailPath", "ThumbnailPath",
                "thumbnail_path", "thumbUrl", "thumb_url", "thumbPath", "thumb_path", "thumbnail", "Thumbnail",
                "imageUrl", "ImageUrl", "image_url", "imagePath", "image_path", "image", "Image"}));
    const std::optional<QString> coverCandidate
        = ArticleMediaPaths::normalizeMediaPath(ArticleMediaPaths::pickMediaString(object,
            {"coverImageUrl", "CoverImageUrl", "cover_image_url", "coverImagePath", "cover_image_path", "coverUrl",
                "CoverUrl", "cover_url", "coverPath", "cover_path", "cover", "Cover", "bannerUrl", "BannerUrl",
                "banner_url", "bannerPath", "banner_path", "coverMediaUrl", "cover_media_url", "coverMediaPath",
                "cover_media_path"}));
    std::optional<QString> contentJson
        = pickString(object, {"contentJson", "ContentJson", "content_json", "content", "Content", "body", "Body"});
    // Must be read before contentJson is moved into the record. It is used only where neither
    // picture candidate was found.
    const std::optional<QString> contentImage
        = ArticleMediaPaths::normalizeMediaPath(ArticleMediaPaths::extractFirstImageFromContent(contentJson));

    QList<ArticleCategorySlimModel> categories = readCategories(object);
    // Points into the local list, so it is valid only until that list is moved into the record
    // below; null when there are no categories.
    const ArticleCategorySlimModel *first = categories.isEmpty() ? nullptr : &categories.front();
    const ordered_json &categoryObject = firstPresent(object, {"category", "Category", "articleCategory"});

    std::optional<QString> categoryId = pickScalarString(object, {"categoryId", "CategoryId", "category_id"});
    if (!categoryId)
        categoryId = pickNestedString(categoryObject, {"id", "Id", "categoryId", "category_id", "slug", "Slug"});
    // An identifier below 1 counts as unset and the slug takes its place: id 0 with slug "sport"
    // gives "sport", id 7 gives "7".
    if (!categoryId && first) {
        if (first->id >= 1)
            categoryId = QString::number(first->id);
        else if (first->slug)
            categoryId = nonBlankTrimmed(*first->slug);
    }

    std::optional<QString> categoryName = pickScalarString(object,
        {"categoryName", "CategoryName", "category_name", "category", "Category", "articleCategoryName",
            "article_category_name"});
    if (!categoryName) {
        categoryName
            = pickNestedString(categoryObject, {"name", "Name", "title", "categoryName", "category_name", "label"});
    }
    if (!categoryName && first)
        categoryName = nonBlankTrimmed(first->name);

    std::optional<QString> articleType = pickScalarString(object,
        {"articleType", "ArticleType", "article_type", "articleCategoryType", "ArticleCategoryType",
            "article_category_type", "type", "Type", "kind", "Kind", "contentType", "ContentType"});
    // Reached also when "type" is an object: {"type": {"name": "News"}} gives "News".
    if (!articleType) {
        articleType = pickNestedString(
            firstPresent(object, {"type", "Type", "articleTypeMeta"}), {"name", "title", "code", "value"});
    }

    // C++ requires designated initializers in declaration order, so a new field has to be placed
    // here as it is in the struct. A picture field takes its own candidate, then the other one,
    // then the content image. A missing isActive means true, the other flags default to false and
    // the view count to 0.
    return ArticleModel {
        .id = contentText::trimmed(textOf(firstPresent(object, {"id", "Id"})).value_or(QString())),
        .title = textOf(firstPresent(object, {"title", "Title"})).value_or(QString()),
        .summary = textOf(firstPresent(object, {"summary", "description"})),
        .thumbnailUrl = thumbnailCandidate ? thumbnailCandidate
            : coverCandidate               ? coverCandidate
                                           : contentImage,
        .coverImageUrl = coverCandidate ? coverCandidate
            : thumbnailCandidate        ? thumbnailCandidate
                                        : contentImage,
        .author = textOf(member(object, "author")),
        .contentJson = std::move(contentJson),
        .tags = pickString(object, {"tags", "Tags", "tag", "Tag", "labels", "Labels"}),
        .contentTags = pickString(object, {"contentTags", "ContentTags", "content_tags"}),
        .categoryId = std::move(categoryId),
        .categoryName = std::move(categoryName),
        .articleType = std::move(articleType),
        .isFeatured
        = parseBool(firstPresent(object, {"isFeatured", "featured", "is_featured", "isPinned", "pinned"}), false),
        .isSpecial = parseBool(
            firstPresent(object, {"isSpecial", "special", "is_special", "specialArticle", "special_article"}), false),
        .isActive = parseBool(member(object, "isActive"), true),
        .viewCount = parseInt(member(object, "viewCount")).value_or(0),
        .publishedAt = textOf(member(object, "publishedAt")),
        .createdAt = textOf(member(object, "createdAt")),
        .updatedAt = textOf(member(object, "updatedAt")),
        .categories = std::move(categories),
    };
}

// The keys are spellings that fromJson accepts; renaming one here without adding it there would
// lose the field on the next load.
ordered_json ArticleModel::toJson() const
{
    ordered_json object = ordered_json::object();
    object["id"] = id;
    object["title"] = title;
    object["summary"] = optionalText(summary);
    object["thumbnailUrl"] = optionalText(thumbnailUrl);
    object["coverImageUrl"] = optionalText(coverImageUrl);
    object["author"] = optionalText(author);
    object["contentJson"] = optionalText(contentJson);
    object["tags"] = optionalText(tags);
    object["contentTags"] = optionalText(contentTags);
    object["categoryId"] = optionalText(categoryId);
    object["categoryName"] = optionalText(categoryName);
    object["articleType"] = optionalText(articleType);
    object["isFeatured"] = isFeatured;
    object["isSpecial"] = isSpecial;
    object["isActive"] = isActive;
    object["viewCount"] = viewCount;
    object["publishedAt"] = optionalText(publishedAt);
    object["createdAt"] = optionalText(createdAt);
    object["updatedAt"] = optionalText(updatedAt);
    // A missing list reads back as an empty one, so leaving it out loses nothing.
    if (!categories.isEmpty()) {
        ordered_json list = ordered_json::array();
        for (const ArticleCategorySlimModel &category : categories)
            list.push_back(category.toJson());
        object["categories"] = std::move(list);
    }
    return object;
}

bool ArticleModel::hasContent() const
{
    return contentJson && !contentText::isBlank(*contentJson);
}

// The fallback is chosen after sanitising, since a title that was not blank can still come out
// empty.
QString ArticleModel::displayTitle() const
{
    const QString sanitized = SegmentTagUtils::sanitizePreviewText(title);
    return sanitized.isEmpty() ? ArticleTexts::untitledArticle : sanitized;
}

std::optional<QString> ArticleModel::displaySummary() const
{
    if (!summary)
        return std::nullopt;
    const QString trimmed = contentText::trimmed(*summary);
    if (trimmed.isEmpty())
        return std::nullopt;
    QString sanitized = SegmentTagUtils::sanitizePreviewText(trimmed);
    return sanitized.isEmpty() ? std::nullopt : std::optional<QString>(std::move(sanitized));
}

// Tokens keep the order of first appearance, so the order of `values` sets theirs: identifier,
// name, all slugs, then all names. A category repeated in several of these places yields its token
// once.
QStringList ArticleModel::normalizedCategories() const
{
    std::vector<std::optional<QString>> values {categoryId, categoryName};
    for (const ArticleCategorySlimModel &category : categories)
        values.push_back(category.slug);
    for (const ArticleCategorySlimModel &category : categories)
        values.push_back(category.name);
    return ArticleTagTokens::collectUniqueTokens(values);
}

QStringList ArticleModel::normalizedTags() const
{
    return ArticleTagTokens::collectUniqueTokens({contentTags, tags});
}

// A type made only of generic words gives an empty list here, while articleTypeFamilyTokens keeps
// those words for the family decision.
QStringList ArticleModel::normalizedTypes() const
{
    QStringList tokens = ArticleTagTokens::collectUniqueTokens({articleType});
    tokens.removeIf([](const QString &token) { return ArticleFamilies::genericArticleTypeTokens().contains(token); });
    return tokens;
}

QStringList ArticleModel::articleCategoryFamilyTokens() const
{
    return normalizedCategories();
}

QStringList ArticleModel::articleTypeFamilyTokens() const
{
    return ArticleTagTokens::collectUniqueTokens({articleType});
}

// removeDuplicates keeps the first occurrence: type [story], categories [story, sport] and tags
// [sport, kids] give [story, sport, kids].
QStringList ArticleModel::articleFamilyTokens() const
{
    QStringList tokens = articleTypeFamilyTokens() + articleCategoryFamilyTokens() + normalizedTags();
    tokens.removeDuplicates();
    return tokens;
}

// The three groups are handed over separately, not as the joined list of articleFamilyTokens, so
// the resolver can tell where a token came from. The order is categories, tags, type; all three
// are string lists, so a swap would still compile.
QString ArticleModel::articleFamily() const
{
    return ArticleFamilies::resolveArticleFamily(
        articleCategoryFamilyTokens(), normalizedTags(), articleTypeFamilyTokens());
}

// The argument is normalised and may be free text; the record's side is compared as the resolver
// returns it.
bool ArticleModel::belongsToArticleFamily(const QString &family) const
{
    return articleFamily() == normalizeArticleFamilyKey(family);
}

bool ArticleModel::isStoryArticle() const
{
    return articleFamily() == kStoryFamily;
}

bool ArticleModel::isGeneralArticle() const
{
    return articleFamily() == kGeneralFamily;
}

// Compares the inferred families, so two articles without a common token can still match.
bool ArticleModel::isSameArticleFamily(const ArticleModel &other) const
{
    return articleFamily() == other.articleFamily();
}

// The flags are tested first, so the tags are split into tokens only when neither is set.
bool ArticleModel::isSpecialArticle() const
{
    return isSpecial || isFeatured
        || ArticleFamilies::containsAnyToken(normalizedTags(), ArticleFamilies::specialArticleTokens());
}

// The small picture leads, then the large one, then the content's first image. The content is
// searched anew on every call, so a caller that needs the list repeatedly does better to keep it.
QStringList ArticleModel::getThumbnailUrlCandidates() const
{
    return ArticlePictureUrls::resolveUrlCandidates(
        {thumbnailUrl, coverImageUrl, ArticleMediaPaths::extractFirstImageFromContent(contentJson)});
}

// The same three paths as for the thumbnail, with the large picture first.
QStringList ArticleModel::getCoverUrlCandidates() const
{
    return ArticlePictureUrls::resolveUrlCandidates(
        {coverImageUrl, thumbnailUrl, ArticleMediaPaths::extractFirstImageFromContent(contentJson)});
}

QStringList ArticleModel::bundledImageCandidates() const
{
    return ArticlePictureUrls::bundledImageCandidates(id);
}

// Stored pictures and the content image are resolved as separate lists, so the content image is
// returned only when the stored paths yield no address at all.
QString ArticleModel::getValidThumbnailUrl() const
{
    for (const QStringList &candidates :
        {ArticlePictureUrls::resolveUrlCandidates({thumbnailUrl, coverImageUrl}),
            ArticlePictureUrls::resolveUrlCandidates({ArticleMediaPaths::extractFirstImageFromContent(contentJson)})}) {
        if (!candidates.isEmpty())
            return candidates.front();
    }
    return {};
}

QString ArticleModel::normalizeArticleFamilyKey(const QString &text)
{
    return ArticleFamilies::normalizeFamilyKey(text);
}

ArticleModel ArticleModel::mergeDuplicates(const ArticleModel &a, const ArticleModel &b)
{
    return ArticleDuplicates::mergeDuplicates(a, b);
}
