/*
 * Looks up map entries and supplies the equality and ordering of values. Both operators compare
 * the kind first, then visit the left value and recurse through the elements of lists and maps.
 * The lookup rests on the ordering too, since EncodableMap is a std::map sorted by operator<.
 */
#include "engine/encodable_value.h"

#include <algorithm>

const EncodableValue &EncodableValue::operator[](const std::string &key) const
{
    // Static, so the returned reference stays valid and lookups can be chained: value["a"]["b"] is
    // null when "a" is missing.
    static const EncodableValue null;
    const EncodableMap *map = getIf<EncodableMap>();
    if (!map)
        return null;
    const auto found = map->find(EncodableValue(key));
    return found == map->end() ? null : found->second;
}

bool operator==(const EncodableValue &a, const EncodableValue &b)
{
    if (a.m_value.index() != b.m_value.index())
        return false;
    return std::visit(
        [&b](const auto &left) {
            using T = std::decay_t<decltype(left)>;
            // Not null here, as the kinds were found equal above.
            const T &right = *std::get_if<T>(&b.m_value);
            if constexpr (std::is_same_v<T, std::monostate>) {
                return true;
            } else if constexpr (std::is_same_v<T, EncodableList>) {
                return std::equal(left.begin(), left.end(), right.begin(), right.end());
            } else if constexpr (std::is_same_v<T, EncodableMap>) {
                // Both maps iterate in key order, so comparing them pair by pair is enough.
                return std::equal(left.begin(), left.end(), right.begin(), right.end(),
                    [](const auto &x, const auto &y) { return x.first == y.first && x.second == y.second; });
            } else {
                return left == right;
            }
        },
        a.m_value);
}

bool operator<(const EncodableValue &a, const EncodableValue &b)
{
    // The kind's position in Variant decides: int64 5 sorts before double 1.5, and 1 and 1.0 are
    // distinct map keys.
    if (a.m_value.index() != b.m_value.index())
        return a.m_value.index() < b.m_value.index();
    return std::visit(
        [&b](const auto &left) {
            using T = std::decay_t<decltype(left)>;
            const T &right = *std::get_if<T>(&b.m_value);
            if constexpr (std::is_same_v<T, std::monostate>) {
                return false;
            } else if constexpr (std::is_same_v<T, EncodableList>) {
                return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
            } else if constexpr (std::is_same_v<T, EncodableMap>) {
                return std::lexicographical_compare(
                    left.begin(), left.end(), right.begin(), right.end(), [](const auto &x, const auto &y) {
                        // The key decides before the value, and the first differing pair settles
                        // it: {a: 1, b: 9} is less than {a: 2}.
                        if (x.first < y.first)
                            return true;
                        if (y.first < x.first)
                            return false;
                        return x.second < y.second;
                    });
            } else {
                return left < right;
            }
        },
        a.m_value);
}
