/*
 * Builds the JSON object for one candidate, where a missing author or a description without text
 * leaves its key out.
 */
#include "app/models/home/daily_discovery_candidate.h"

#include <QRegularExpression>

ordered_json DailyDiscoveryCandidate::toJson() const
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    ordered_json object {{"id", id}, {"title", title}};
    if (author)
        object["author"] = *author;
    // Tags go before the cut, so they use up none of the 300 characters and none is left half
    // open.
    const QString cleaned = QString(description.value_or(QString())).remove(tag);
    if (!cleaned.isEmpty())
        object["description"] = cleaned.left(300);
    return object;
}
