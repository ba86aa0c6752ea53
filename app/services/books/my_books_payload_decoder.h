#pragma once

#include "app/utils/json/json.h"

#include <QList>
#include <optional>
#include <string>
#include <string_view>

// Reads the user's book list from an answer that may be cut off: a whole answer is read as JSON; a cut one gives
// the complete objects that stand directly in its top-level list, or in the list under "items", "data" or
// "result" of a cut object. One pass over the characters, no recursion; only complete objects are decoded.
class MyBooksPayloadDecoder {
public:
    // The objects of the body (trimmed); empty for an empty body or when nothing can be recovered.
    static QList<ordered_json> decode(std::string_view body);
    // A list as it stands, or the list under "items", else "data", else "result" (absent or null passes on to
    // the next); the elements that are objects. Anything else gives none.
    static QList<ordered_json> extractBooks(const ordered_json &decoded);
    // The text from the first "[" after the first of "items", "data", "result" (quoted, any letter case) and its
    // ":", to the end; the text itself when it starts with "[". None when no key leads to a "[".
    static std::optional<std::string_view> bestEffortArrayRegion(std::string_view text);
    // The complete objects directly inside the top-level list the text starts with, in order.
    static QList<ordered_json> salvageTopLevelObjects(std::string_view text);
};
