/*
 * Reads JSON whose shape and spelling may vary. Text enters through parse() or parseBody(), which
 * refuse deep nesting before the parser builds anything. unwrapObject() and the list functions
 * then step past an envelope, find() locates a member under several spellings, and the typed
 * readers convert it or give the fallback. Lookups return pointers or references into the value
 * they were given, so that value must outlive them and stay unchanged.
 */
#include "app/utils/json/json.h"

#include <QDate>
#include <QTime>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace json {

namespace {

// Static, so unwrapList() can return a reference that stays valid; all callers share this one
// list.
const ordered_json &emptyList()
{
    static const ordered_json list = ordered_json::array();
    return list;
}

char lowerAscii(char c)
{
    // ASCII only and independent of the locale; bytes of multi-byte UTF-8 characters pass through
    // unchanged.
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}
char upperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}
bool isUpperAscii(char c)
{
    return c >= 'A' && c <= 'Z';
}

// "cover_url" and "CoverUrl" both become "coverUrl". Leading underscores are dropped without
// raising the next letter, so "_id" gives "id".
std::string camelCaseOf(std::string_view key)
{
    std::string camel;
    bool upperNext = false;
    for (const char c : key) {
        if (c == '_') {
            upperNext = !camel.empty();
            continue;
        }
        camel += upperNext ? upperAscii(c) : c;
        upperNext = false;
    }
    if (!camel.empty())
        camel[0] = lowerAscii(camel[0]);
    return camel;
}

// Each capital starts a new word: "coverUrl" gives "cover_url", but "bookID" gives "book_i_d".
std::string snakeCaseOf(std::string_view camel)
{
    std::string snake;
    for (const char c : camel) {
        if (isUpperAscii(c)) {
            if (!snake.empty())
                snake += '_';
            snake += lowerAscii(c);
        } else {
            snake += c;
        }
    }
    return snake;
}

const ordered_json *member(const ordered_json &object, std::string_view key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

std::string_view trimmed(std::string_view text)
{
    const auto isSpace
        = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<qint64> parseIntText(std::string_view text)
{
    text = trimmed(text);
    // from_chars() accepts neither leading spaces nor a plus sign, so both are removed first.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    qint64 value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "12a" and "1.5" are refused, as is a number beyond 64 bits.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<double> parseDoubleText(std::string_view text)
{
    text = trimmed(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars() also reads "inf" and "nan", which the isfinite() test turns away.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

// Works by counting, without recursion, so the check itself cannot exhaust the stack. 512 open
// brackets pass and the 513th is refused. Surplus closing brackets merely lower the count;
// rejecting them is left to the parser.
bool nestsTooDeep(std::string_view text)
{
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so that \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

bool looksLikeHtml(std::string_view body)
{
    std::string lower(body);
    std::transform(lower.begin(), lower.end(), lower.begin(), lowerAscii);
    for (const std::string_view marker : {"<html", "<body", "</html>", "<!doctype html"}) {
        // Searches the whole body, so a marker inside a JSON string counts as well. parse() makes
        // no such test and suits texts that may contain markup.
        if (lower.find(marker) != std::string::npos)
            return true;
    }
    return false;
}

std::optional<ordered_json> parse(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    if (nestsTooDeep(text))
        return std::nullopt;
    // No callback and no exceptions: a syntax error comes back as a discarded value.
    ordered_json value = ordered_json::parse(text, nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

std::optional<ordered_json> parseBody(QByteArrayView body)
{
    const std::string_view text(body.data(), size_t(body.size()));
    if (trimmed(text).empty() || looksLikeHtml(text))
        return std::nullopt;
    return parse(text);
}

// Removes one level only: {"data": {"result": {}}} gives the object under "data". A key that holds
// something other than an object is passed over.
const ordered_json &unwrapObject(const ordered_json &root)
{
    if (!root.is_object())
        return root;
    for (const std::string_view key : {"data", "result", "item"}) {
        const auto it = root.find(key);
        if (it != root.end() && it->is_object())
            return *it;
    }
    return root;
}

const ordered_json *findList(const ordered_json &root, std::initializer_list<std::string_view> keys)
{
    if (root.is_array())
        return &root;
    if (!root.is_object())
        return nullptr;
    // The order of `keys` decides, not the order of the members in the object.
    for (const std::string_view key : keys) {
        const auto it = root.find(key);
        if (it != root.end() && it->is_array())
            return &*it;
    }
    return nullptr;
}

const ordered_json &unwrapList(const ordered_json &root, std::initializer_list<std::string_view> keys)
{
    const ordered_json *list = findList(root, keys);
    return list ? *list : emptyList();
}

// For "cover_url" the tries are "cover_url", "coverUrl" and "CoverUrl"; the snake_case form equals
// the key and is not tried twice. A null member does not end the search, so a later spelling can
// still supply the value.
const ordered_json *find(const ordered_json &object, std::string_view key)
{
    if (!object.is_object() || key.empty())
        return nullptr;
    if (const ordered_json *value = member(object, key))
        return value;
    const std::string camel = camelCaseOf(key);
    std::string pascal = camel;
    pascal[0] = upperAscii(pascal[0]);
    for (const std::string &spelling : {camel, pascal, snakeCaseOf(camel)}) {
        if (spelling == key)
            continue;
        if (const ordered_json *value = member(object, spelling))
            return value;
    }
    return nullptr;
}

const ordered_json *findAny(const ordered_json &object, std::initializer_list<std::string_view> keys)
{
    if (!object.is_object())
        return nullptr;
    for (const std::string_view key : keys) {
        if (const ordered_json *value = member(object, key))
            return value;
    }
    return nullptr;
}

std::optional<QString> toString(const ordered_json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string &>());
    // dump() gives the JSON form, so the real 120.0 becomes "120.0" and not "120".
    if (value.is_number() || value.is_boolean())
        return QString::fromStdString(value.dump());
    return std::nullopt;
}

std::optional<JsonNumber> toNumber(const ordered_json &value)
{
    // is_number_integer() is true for unsigned values too, hence the second test. The parser
    // stores non-negative integers as unsigned, so 42 takes the next branch and -42 this one.
    if (value.is_number_integer() && !value.is_number_unsigned())
        return JsonNumber::integer(value.get<qint64>());
    if (value.is_number_unsigned()) {
        const quint64 unsignedValue = value.get<quint64>();
        if (unsignedValue <= quint64(std::numeric_limits<qint64>::max()))
            return JsonNumber::integer(qint64(unsignedValue));
        // Too large for qint64, so the value becomes a real and may lose its last digits.
        return JsonNumber::real(double(unsignedValue));
    }
    if (value.is_number_float())
        return JsonNumber::real(value.get<double>());
    return std::nullopt;
}

std::optional<qint64> toInt(const ordered_json &value)
{
    if (const std::optional<JsonNumber> number = toNumber(value))
        return number->toInt();
    if (value.is_string()) {
        const std::string &text = value.get_ref<const std::string &>();
        // Tried before the real reading to keep all digits: "9007199254740993" read as a double
        // would end in 2. Texts such as "12.7" or "1e3" fail here and go on as reals.
        if (const std::optional<qint64> integer = parseIntText(text))
            return integer;
        if (const std::optional<double> real = parseDoubleText(text))
            return JsonNumber::real(*real).toInt();
    }
    return std::nullopt;
}

std::optional<double> toDouble(const ordered_json &value)
{
    if (const std::optional<JsonNumber> number = toNumber(value))
        return number->toDouble();
    if (value.is_string())
        return parseDoubleText(value.get_ref<const std::string &>());
    return std::nullopt;
}

std::optional<bool> toBool(const ordered_json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (const std::optional<JsonNumber> number = toNumber(value))
        return number->toDouble() != 0;
    if (value.is_string()) {
        std::string text(trimmed(value.get_ref<const std::string &>()));
        std::transform(text.begin(), text.end(), text.begin(), lowerAscii);
        // Texts are matched, not read as numbers: "2" gives none although the number 2 is true.
        // Spaces around the word and its case do not matter.
        if (text == "true" || text == "1")
            return true;
        if (text == "false" || text == "0")
            return false;
    }
    return std::nullopt;
}

// The fallback serves two cases: no member found, and a member that cannot be converted, such as a
// list. The next three readers follow the same pattern.
QString string(const ordered_json &object, std::string_view key, const QString &fallback)
{
    const ordered_json *value = find(object, key);
    return value ? toString(*value).value_or(fallback) : fallback;
}

qint64 integer(const ordered_json &object, std::string_view key, qint64 fallback)
{
    const ordered_json *value = find(object, key);
    return value ? toInt(*value).value_or(fallback) : fallback;
}

double real(const ordered_json &object, std::string_view key, double fallback)
{
    const ordered_json *value = find(object, key);
    return value ? toDouble(*value).value_or(fallback) : fallback;
}

bool boolean(const ordered_json &object, std::string_view key, bool fallback)
{
    const ordered_json *value = find(object, key);
    return value ? toBool(*value).value_or(fallback) : fallback;
}

std::optional<JsonNumber> number(const ordered_json &object, std::string_view key)
{
    const ordered_json *value = find(object, key);
    // Uses toNumber(), so the text "42" gives none here while integer() would read it.
    return value ? toNumber(*value) : std::nullopt;
}

std::string compact(const ordered_json &value)
{
    return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

QString compactText(const ordered_json &value)
{
    return QString::fromStdString(compact(value));
}

} // namespace json
