// Combining two records of one article: which one is better, and how its gaps are filled from the other.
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

// None when updatedAt is absent, blank or unreadable. The other two times do not stand in for it,
// so only a stated update can decide the first ranking step.
std::optional<qint64> ArticleModel::explicitUpdatedAtTimestamp(const ArticleModel &article)
{
    if (!isPresentAndNotBlank(article.updatedAt))
        return std::nullopt;
    return json::parseIsoTimeMicros(contentText::trimmed(*article.updatedAt));
}

// Microseconds of the first present time, or 0 when there is none or it cannot be read. The search
// does not go on after an unreadable one: updatedAt "soon" with a valid createdAt gives 0.
qint64 ArticleModel::duplicateTimestamp(const ArticleModel &article)
{
    const std::optional<QString> &time = firstPresentTime(article);
    if (!time)
        return 0;
    return json::parseIsoTimeMicros(contentText::trimmed(*time)).value_or(0);
}

// Ranges from 0 to 15. A title, content and one usable picture score 1 + 4 + 3 + 1 = 9, the last
// point because the cover list draws on the same paths as the thumbnail list.
int ArticleModel::mergeRichnessScore() const
{
    int score = 0;
    score += contentText::isBlank(title) ? 0 : 1;
    score += isPresentAndNotBlank(summary) ? 1 : 0;
    score += getThumbnailUrlCandidates().isEmpty() ? 0 : 3;
    score += getCoverUrlCandidates().isEmpty() ? 0 : 1;
    score += isPresentAndNotBlank(author) ? 1 : 0;
    score += hasContent() ? 4 : 0;
    score += normalizedTags().isEmpty() ? 0 : 1;
    score += normalizedCategories().isEmpty() ? 0 : 1;
    score += categories.isEmpty() ? 0 : 1;
    score += isPresentAndNotBlank(firstPresentTime(*this)) ? 1 : 0;
    return score;
}

// Positive when a is better, negative when b is, zero for a tie. Callers may rely on the sign
// only, since the richness step returns a raw difference. A step decides only when the records
// differ in it; otherwise the next one runs.
int ArticleModel::compareDuplicatePriority(const ArticleModel &a, const ArticleModel &b)
{
    const std::optional<qint64> updatedA = explicitUpdatedAtTimestamp(a);
    const std::optional<qint64> updatedB = explicitUpdatedAtTimestamp(b);
    // Both times are needed: a record with a readable updatedAt gains nothing here over one
    // without.
    if (updatedA && updatedB && *updatedA != *updatedB)
        return *updatedA > *updatedB ? 1 : -1;
    if (a.hasContent() != b.hasContent())
        return a.hasContent() ? 1 : -1;
    const bool picturesA = !a.getThumbnailUrlCandidates().isEmpty();
    if (picturesA != !b.getThumbnailUrlCandidates().isEmpty())
        return picturesA ? 1 : -1;
    // Both sides agree on having content and thumbnail candidates by now, so those points cancel
    // out and the smaller ones decide.
    if (const int richness = a.mergeRichnessScore() - b.mergeRichnessScore())
        return richness;
    const qint64 dateA = duplicateTimestamp(a);
    const qint64 dateB = duplicateTimestamp(b);
    return dateA == dateB ? 0 : (dateA > dateB ? 1 : -1);
}

ArticleModel ArticleModel::mergeDuplicates(const ArticleModel &a, const ArticleModel &b)
{
    const QString idA = contentText::trimmed(a.id);
    if (idA.isEmpty())
        return b;
    const QString idB = contentText::trimmed(b.id);
    if (idB.isEmpty())
        return a;
    // A tie goes to a, so the argument order matters when the records rank equal.
    const int priority = compareDuplicatePriority(a, b);
    if (idA != idB)
        return priority >= 0 ? a : b;
    return priority >= 0 ? a.mergedWithFallback(b) : b.mergedWithFallback(a);
}

// The chosen text comes back trimmed, unlike a title read by fromJson.
std::optional<QString> ArticleModel::preferText(
    const std::optional<QString> &first, const std::optional<QString> &second)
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

// Normalises before testing, so a path such as "null" is passed over for the next one.
std::optional<QString> ArticleModel::preferMedia(std::initializer_list<std::optional<QString>> paths)
{
    for (const std::optional<QString> &path : paths) {
        std::optional<QString> normalized = normalizeMediaPath(path);
        if (normalized && !normalized->isEmpty())
            return normalized;
    }
    return std::nullopt;
}

// Called on the better record, whose non-blank texts win. Its own pictures, content image
// included, come before the other's: with only "/b.png" in its content and "/t.png" as the other's
// thumbnail, both picture fields become "/b.png". One inactive record makes the result inactive,
// while one featured or special flag is enough to set it. The view count is the larger, not the
// sum, and the category list is taken whole, not mixed.
ArticleModel ArticleModel::mergedWithFallback(const ArticleModel &other) const
{
    const std::optional<QString> contentImage = extractFirstImageFromContent(contentJson);
    const std::optional<QString> otherContentImage = extractFirstImageFromContent(other.contentJson);
    return ArticleModel {
        .id = contentText::isBlank(id) ? other.id : id,
        .title = preferText(title, other.title).value_or(other.title),
        .summary = preferText(summary, other.summary),
        .thumbnailUrl = preferMedia(
            {thumbnailUrl, coverImageUrl, contentImage, other.thumbnailUrl, other.coverImageUrl, otherContentImage}),
        .coverImageUrl = preferMedia(
            {coverImageUrl, thumbnailUrl, contentImage, other.coverImageUrl, other.thumbnailUrl, otherContentImage}),
        .author = preferText(author, other.author),
        .contentJson = preferText(contentJson, other.contentJson),
        .tags = preferText(tags, other.tags),
        .contentTags = preferText(contentTags, other.contentTags),
        .categoryId = preferText(categoryId, other.categoryId),
        .categoryName = preferText(categoryName, other.categoryName),
        .articleType = preferText(articleType, other.articleType),
        .isFeatured = isFeatured || other.isFeatured,
        .isSpecial = isSpecial || other.isSpecial,
        .isActive = isActive && other.isActive,
        .viewCount = std::max(viewCount, other.viewCount),
        .publishedAt = preferText(publishedAt, other.publishedAt),
        .createdAt = preferText(createdAt, other.createdAt),
        .updatedAt = preferText(updatedAt, other.updatedAt),
        .categories = categories.isEmpty() ? other.categories : categories,
    };
}
