#include "app/utils/json/json_capped.h"

#include <string>
#include <utility>
#include <vector>

namespace json {

namespace {

// Builds the value from the parser's events and stops the parser once a top-level list is full.
class CappedBuilder {
public:
    using number_integer_t = ordered_json::number_integer_t;
    using number_unsigned_t = ordered_json::number_unsigned_t;
    using number_float_t = ordered_json::number_float_t;
    using string_t = ordered_json::string_t;
    using binary_t = ordered_json::binary_t;

    explicit CappedBuilder(std::size_t maxEntries)
        : m_maxEntries(maxEntries)
    {
    }

    bool null() { return add(nullptr) != nullptr; }
    bool boolean(bool value) { return add(value) != nullptr; }
    bool number_integer(number_integer_t value) { return add(value) != nullptr; }
    bool number_unsigned(number_unsigned_t value) { return add(value) != nullptr; }
    bool number_float(number_float_t value, const string_t &) { return add(value) != nullptr; }
    bool string(string_t &value) { return add(std::move(value)) != nullptr; }
    bool binary(binary_t &) { return false; } // JSON text has none
    bool start_object(std::size_t) { return open(ordered_json::object()); }
    bool key(string_t &name)
    {
        m_key = std::move(name);
        return true;
    }
    bool end_object()
    {
        m_open.pop_back();
        return true;
    }
    bool start_array(std::size_t) { return open(ordered_json::array()); }
    bool end_array()
    {
        m_open.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) { return false; }

    bool full() const { return m_full; }
    ordered_json take() { return std::move(m_root); }

private:
    // The value in its place, or null when the parser is to stop here.
    ordered_json *add(ordered_json value)
    {
        if (m_open.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        ordered_json &parent = *m_open.back();
        if (parent.is_object())
            return &(parent[m_key] = std::move(value));
        // A list at the top: the value itself, or a member of the object it is.
        const bool capped = m_open.size() == 1 || (m_open.size() == 2 && m_root.is_object());
        if (capped && parent.size() >= m_maxEntries) {
            m_full = true;
            return nullptr;
        }
        parent.push_back(std::move(value));
        return &parent.back();
    }

    bool open(ordered_json empty)
    {
        if (m_open.size() >= std::size_t(kMaxDepth))
            return false;
        ordered_json *placed = add(std::move(empty));
        if (!placed)
            return false;
        m_open.push_back(placed);
        return true;
    }

    std::size_t m_maxEntries;
    ordered_json m_root;
    // The lists and objects not closed yet, outermost first. Their places do not move: a value is only ever added
    // to the innermost one.
    std::vector<ordered_json *> m_open;
    string_t m_key;
    bool m_full = false;
};

} // namespace

std::optional<ordered_json> parseCapped(std::string_view text, std::size_t maxEntries)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    CappedBuilder builder(maxEntries);
    const bool whole = ordered_json::sax_parse(text, &builder);
    if (!whole && !builder.full())
        return std::nullopt;
    return builder.take();
}

} // namespace json
