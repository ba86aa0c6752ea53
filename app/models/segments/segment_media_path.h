#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <optional>
#include <vector>

// Finds the picture or file path of a content block in whatever shape the source gave it: a path, a URL,
// a sentence that mentions one, or lists and objects holding one a few levels down.
class SegmentMediaPath {
public:
    // The first candidate that resolves to a media path, in order.
    static std::optional<QString> firstNonEmpty(const std::vector<ordered_json> &candidates);
    // A media path inside a value; lists and objects are searched down to six levels below it.
    static std::optional<QString> resolve(const ordered_json &value, int depth = 0);
    // Quotes, backslashes, "~/", "./" and "wwwroot/" cleaned away; placeholder texts ("null", "-") give none.
    static std::optional<QString> normalize(const QString &text);
    static bool looksLikeMediaPath(const QString &path);
    // The first URL or image file path written inside a text.
    static std::optional<QString> findInText(const QString &text);
};
