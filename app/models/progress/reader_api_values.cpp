/*
 * Adapts the shared JSON and article value readers to fields that may be missing. Each reader
 * takes the pointer that the member lookup returns, null included, and answers with a fallback,
 * zero or none.
 */
#include "app/models/progress/reader_api_values.h"

#include "app/models/articles/article_values.h"
#include "app/utils/text/content_text.h"

namespace readerApiValues {

const ordered_json *member(const ordered_json &object, const char *camelKey, const char *pascalKey)
{
    return json::findAny(object, {camelKey, pascalKey});
}

QString text(const ordered_json *value, const QString &fallback)
{
    if (!value)
        return fallback;
    return articleValues::textOf(*value).value_or(fallback);
}

qint64 leaderboardInteger(const ordered_json *value)
{
    return value ? articleValues::roundedInteger(*value).value_or(0) : 0;
}

qint64 insightInteger(const ordered_json *value)
{
    return value ? articleValues::truncatedInteger(*value).value_or(0) : 0;
}

std::optional<double> lenientReal(const ordered_json *value)
{
    // Booleans are turned away before the conversion, so true cannot end up as a number.
    if (!value || value->is_boolean())
        return std::nullopt;
    return json::toDouble(*value);
}

qint64 timeMicrosOrEpoch(const ordered_json *value)
{
    return value ? articleValues::isoMicrosOrEpoch(*value) : 0;
}

} // namespace readerApiValues
