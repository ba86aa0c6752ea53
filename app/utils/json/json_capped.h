#pragma once

#include "app/utils/json/json.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace json {

// As parse, with every list at the top of the value (the value itself, or a member of the object it is) read no
// further than its first maxEntries entries: the text after a list that is full is not read at all, so whatever
// stands after it is missing. For answers of which a page needs the first few entries: a server that sends
// 100,000 has them neither built nor scanned.
std::optional<ordered_json> parseCapped(std::string_view text, std::size_t maxEntries);

} // namespace json
