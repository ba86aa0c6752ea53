/*
 * Combines two article records in two stages: compareDuplicatePriority picks the better one, then
 * mergedWithFallback fills its gaps from the other. mergeDuplicates runs the second stage just for
 * records whose trimmed identifiers match. The comparison goes through its criteria in a fixed
 * order and stops at the first that tells the records apart. The functions leave their arguments
 * unchanged and return new values.
 */
#include "app/models/articles/article_duplicates.h"

#include "app/models/articles/article_media_paths.h"
#include "app/models/articles/article_model.h"
#include "app/utils/text/content_text.h"

namespace {

bool isPresentAndNotBlank(const std::optional<QString> &text)
{
    return text && !contentText::isBlank(*text);
}

// The first of the three times that is present at all: an empty text counts, so a later field never stands in for
// an earlier one that the server sent empty.
const std::optional<QString> &firstPresentTime(const ArticleModel &article)
{
    if (article.updatedAt)
        return article.updatedAt;
    if (article.publishedAt)
        return article.publishedAt;
    return article.createdAt;
}

} // namespace

namespace ArticleDuplicates {

// Reads updatedAt alone, without standing in another date. A blank text and one that does not
// parse both give nothing.
std::optional<qint64> explicitUpdatedAtTimestamp(const ArticleModel &article)
{
    if (!isPresentAndNotBlank(article.updatedAt))
        return std::nullopt;
    return json::parseIsoTimeMicros(contentText::trimmed(*article.updatedAt));
}

qint64 duplicateTimestamp(const ArticleModel &article)
{
    const std::optional<QString> &time = firstPresentTime(article);
    if (!time)
        return 0;
    return json::parseIsoTimeMicros(contentText::trimmed(*time)).value_or(0);
}

// Content weighs 4 and a thumbnail 3, each other point 1, for a maximum of 15. A record with a
// title, content and a date, and nothing else that counts, scores 6.
int mergeRichnessScore(const ArticleModel &article)
{
    int score = 0;
    score += contentText::isBlank(article.title) ? 0 : 1;
    score += isPresentAndNotBlank(article.summary) ? 1 : 0;
    score += article.getThumbnailUrlCandidates().isEmpty() ? 0 : 3;
    score += article.getCoverUrlCandidates().isEmpty() ? 0 : 1;
    score += isPresentAndNotBlank(article.author) ? 1 : 0;
    score += article.hasContent() ? 4 : 0;
    score += article.normalizedTags().isEmpty() ? 0 : 1;
    score += article.normalizedCategories().isEmpty() ? 0 : 1;
    score += article.categories.isEmpty() ? 0 : 1;
    score += isPresentAndNotBlank(firstPresentTime(article)) ? 1 : 0;
    return score;
}

int compareDuplicatePriority(const ArticleModel &a, const ArticleModel &b)
{
    const std::optional<qint64> updatedA = explicitUpdatedAtTimestamp(a);
    const std::optional<qint64> updatedB = explicitUpdatedAtTimestamp(b);
    // Both times are needed. A record without a usable update time does not lose for that; the
    // decision passes to content instead.
    if (updatedA && updatedB && *updatedA != *updatedB)
        return *updatedA > *updatedB ? 1 : -1;
    if (a.hasContent() != b.hasContent())
        return a.hasContent() ? 1 : -1;
    const bool picturesA = !a.getThumbnailUrlCandidates().isEmpty();
    if (picturesA != !b.getThumbnailUrlCandidates().isEmpty())
        return picturesA ? 1 : -1;
    // The difference itself is returned, so scores of 9 and 6 give 3. Callers may rely on the
    // sign, not on the size.
    if (const int richness = mergeRichnessScore(a) - mergeRichnessScore(b))
        return richness;
    const qint64 dateA = duplicateTimestamp(a);
    const qint64 dateB = duplicateTimestamp(b);
    // Compared, not subtracted, because a difference in microseconds can be too large for an int.
    return dateA == dateB ? 0 : (dateA > dateB ? 1 : -1);
}

ArticleModel mergeDuplicates(const ArticleModel &a, const ArticleModel &b)
{
    // Tested before `b`, so when both identifiers are blank the result is `b`.
    const QString idA = contentText::trimmed(a.id);
    if (idA.isEmpty())
        return b;
    const QString idB = contentText::trimmed(b.id);
    if (idB.isEmpty())
        return a;
    const int priority = compareDuplicatePriority(a, b);
    if (idA != idB)
        return priority >= 0 ? a : b;
    // A tie goes to `a`, so the order of the arguments matters for equal records. The better
    // record must be passed first, since its values take precedence.
    return priority >= 0 ? mergedWithFallback(a, b) : mergedWithFallback(b, a);
}

// Blank counts as absent and the result is trimmed: " " and " B " give "B".
std::optional<QString> preferText(const std::optional<QString> &first, const std::optional<QString> &second)
{
    for (const std::optional<QString> *text : {&first, &second}) {
        if (!*text)
            continue;
        QString trimmedText = contentText::trimmed(**text);
        if (!trimmedText.isEmpty())
            return trimmedText;
    }
    return std::nullopt;
}

std::optional<QString> preferMedia(std::initializer_list<std::optional<QString>> paths)
{
    for (const std::optional<QString> &path : paths) {
        // Each path is judged after normalising, so one that yields nothing usable gives way to
        // the next in the list.
        std::optional<QString> normalized = ArticleMediaPaths::normalizeMediaPath(path);
        if (normalized && !normalized->isEmpty())
            return normalized;
    }
    return std::nullopt;
}

ArticleModel mergedWithFallback(const ArticleModel &self, const ArticleModel &other)
{
    // A picture inside the record's own content ranks after its own thumbnail and cover but before
    // anything from the other record, so the pictures stay with the preferred record where
    // possible.
    const std::optional<QString> contentImage = ArticleMediaPaths::extractFirstImageFromContent(self.contentJson);
    const std::optional<QString> otherContentImage = ArticleMediaPaths::extractFirstImageFromContent(other.contentJson);
    // Thumbnail and cover stand in for each other. The featured and special flags hold if either
    // record has them, but one inactive record makes the result inactive. Views take the larger
    // count, not the sum, as both records describe one article: 120 and 90 give 120. The category
    // list is taken whole from one side and never mixed.
    return ArticleModel {
        .id = contentText::isBlank(self.id) ? other.id : self.id,
        .title = preferText(self.title, other.title).value_or(other.title),
        .summary = preferText(self.summary, other.summary),
        .thumbnailUrl = preferMedia({self.thumbnailUrl, self.coverImageUrl, contentImage, other.thumbnailUrl,
            other.coverImageUrl, otherContentImage}),
        .coverImageUrl = preferMedia({self.coverImageUrl, self.thumbnailUrl, contentImage, other.coverImageUrl,
            other.thumbnailUrl, otherContentImage}),
        .author = preferText(self.author, other.author),
        .contentJson = preferText(self.contentJson, other.contentJson),
        .tags = preferText(self.tags, other.tags),
        .contentTags = preferText(self.contentTags, other.contentTags),
        .categoryId = preferText(self.categoryId, other.categoryId),
        .categoryName = preferText(self.categoryName, other.categoryName),
        .articleType = preferText(self.articleType, other.articleType),
        .isFeatured = self.isFeatured || other.isFeatured,
        .isSpecial = self.isSpecial || other.isSpecial,
        .isActive = self.isActive && other.isActive,
        .viewCount = std::max(self.viewCount, other.viewCount),
        .publishedAt = preferText(self.publishedAt, other.publishedAt),
        .createdAt = preferText(self.createdAt, other.createdAt),
        .updatedAt = preferText(self.updatedAt, other.updatedAt),
        .categories = self.categories.isEmpty() ? other.categories : self.categories,
    };
}

} // namespace ArticleDuplicates
