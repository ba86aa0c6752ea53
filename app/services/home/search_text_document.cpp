/*
 * Turns an item's optional texts into four variant lists once, so that later searches only compare
 * strings. Absent or blank texts simply give empty lists.
 */
#include "app/services/home/search_text_document.h"

#include "app/services/home/search_text_matcher.h"

SearchTextDocument::SearchTextDocument(const std::optional<QString> &title,
    const QList<std::optional<QString>> &secondaryValues, const QList<std::optional<QString>> &allValues)
{
    using Cache = SearchTextMatcher::VariantCache;
    QStringList secondary;
    for (const std::optional<QString> &value : secondaryValues)
        if (value)
            secondary.append(*value);
    const QString joinedSecondary = secondary.join(u' ');
    const QString titleText = title.value_or(QString());
    // Cache::Skip on all four calls keeps worker threads away from the variant cache, which has no
    // lock and belongs to the UI thread.
    m_allValues = SearchTextMatcher::buildVariants(SearchTextMatcher::joinSearchValues(allValues), Cache::Skip);
    m_title = SearchTextMatcher::buildVariants(titleText, Cache::Skip);
    m_secondary = SearchTextMatcher::buildVariants(joinedSecondary, Cache::Skip);
    m_titleAndSecondary = SearchTextMatcher::buildVariants(titleText + u' ' + joinedSecondary, Cache::Skip);
}
