#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <initializer_list>
#include <optional>

// The picture paths of an article record: media members in every spelling and nesting, and the first image inside
// the content.
namespace ArticleMediaPaths {

using Keys = std::initializer_list<const char *>;

// The path trimmed, unquoted, with forward slashes and without "~", "./" or "wwwroot/" in front; none when it is
// absent, blank or a word for nothing ("null", "none", "-").
std::optional<QString> normalizeMediaPath(const std::optional<QString> &text);
bool looksLikeMediaPath(const QString &text);
// The first of the members under `keys` that names a picture, however nested.
std::optional<QString> pickMediaString(const ordered_json &object, Keys keys);
std::optional<QString> extractMediaString(const ordered_json &value, int depth = 0);
// The first image of a content text (a segments document, HTML or JSON).
std::optional<QString> extractFirstImageFromContent(const std::optional<QString> &text);
std::optional<QString> extractFirstImageFromDynamic(const ordered_json &value, int depth = 0);

} // namespace ArticleMediaPaths
