/*
 * Writes a reading position as a small JSON object and reads it back from that object or from a
 * bare number. Numbers pass through finite before any clamp, whichever form they come in. parse
 * leaves at least one of ratio and offset set whenever it returns a position.
 */
#include "app/models/articles/saved_article_scroll_position.h"

#include "app/utils/json/json.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A non-finite number would carry through the clamps and move the view nowhere sensible.
std::optional<double> finite(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> parseNumberText(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? finite(value) : std::nullopt;
}

std::optional<double> parseDouble(const ordered_json &value)
{
    if (value.is_number())
        return finite(value.get<double>());
    if (value.is_string())
        return parseNumberText(QString::fromStdString(value.get<std::string>()));
    return std::nullopt;
}

double clampRatio(double ratio)
{
    return std::clamp(ratio, 0.0, 1.0);
}

} // namespace

QString SavedArticleScrollPosition::toJsonString(const QDateTime &savedAtUtc) const
{
    ordered_json object = ordered_json::object();
    if (ratio)
        object["ratio"] = *ratio;
    if (offset)
        object["offset"] = *offset;
    // The time is converted to UTC and written even when ratio and offset are absent; parse does
    // not read it.
    object["savedAtUtc"] = savedAtUtc.toUTC().toString(Qt::ISODateWithMs).toStdString();
    return QString::fromStdString(object.dump());
}

std::optional<SavedArticleScrollPosition> SavedArticleScrollPosition::parse(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const std::optional<ordered_json> root = json::parse(trimmed.toStdString());
    // Some number texts are not valid JSON, such as ".5", which is read here as the ratio 0.5.
    if (!root) {
        const std::optional<double> ratio = parseNumberText(trimmed);
        if (!ratio)
            return std::nullopt;
        return SavedArticleScrollPosition {.ratio = clampRatio(*ratio), .offset = std::nullopt};
    }
    // A bare number is a ratio, not an offset: 0.42 stays 0.42, and 1.7 becomes 1.
    if (root->is_number()) {
        const std::optional<double> ratio = parseDouble(*root);
        if (!ratio)
            return std::nullopt;
        return SavedArticleScrollPosition {.ratio = clampRatio(*ratio), .offset = std::nullopt};
    }
    if (!root->is_object())
        return std::nullopt;
    std::optional<double> ratio;
    std::optional<double> offset;
    // A member that is neither a number nor a numeric text counts as missing, so the other one can
    // still be used; the text "0.3" is accepted.
    if (const auto found = root->find("ratio"); found != root->end())
        ratio = parseDouble(*found);
    if (const auto found = root->find("offset"); found != root->end())
        offset = parseDouble(*found);
    if (!ratio && !offset)
        return std::nullopt;
    if (ratio)
        ratio = clampRatio(*ratio);
    // No upper limit is applied, because the scroll range is not known here.
    if (offset && *offset < 0)
        offset = 0.0;
    return SavedArticleScrollPosition {.ratio = ratio, .offset = offset};
}
