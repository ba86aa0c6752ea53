/*
 * Turns the bytes of a book list answer into JSON objects, even when the text breaks off midway.
 * The trimmed text is first parsed whole, and a success goes through extractBooks and ends the
 * matter, even if it yields no books. Only a failed parse leads to the salvage scan, first over
 * the text itself, then over the list region found inside a cut object. The functions share no
 * state and pass views into the caller's body, which must stay alive during the call.
 */
#include "app/services/books/my_books_payload_decoder.h"

#include <QDebug>
#include <QString>

namespace {

std::string_view trimmedJsonText(std::string_view text)
{
    constexpr std::string_view kSpace = " \t\r\n\f\v";
    const size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(kSpace);
    return text.substr(first, last - first + 1);
}

// ASCII only, so that every index stays that of the original text.
std::string asciiLower(std::string_view text)
{
    std::string lower(text);
    for (char &c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return lower;
}

} // namespace

QList<ordered_json> MyBooksPayloadDecoder::decode(std::string_view body)
{
    const std::string_view text = trimmedJsonText(body);
    if (text.empty())
        return {};
    if (const std::optional<ordered_json> decoded = json::parse(text))
        return extractBooks(*decoded);

    qDebug().noquote() << "My books payload truncated, using salvage/cache fallback";
    // This attempt can succeed only when the text starts with "["; a cut object gives nothing here
    // and goes on to the region search.
    QList<ordered_json> salvaged = salvageTopLevelObjects(text);
    if (!salvaged.isEmpty()) {
        qDebug().noquote() << QStringLiteral("My books salvage recovered %1 entries").arg(salvaged.size());
        return salvaged;
    }
    if (const std::optional<std::string_view> region = bestEffortArrayRegion(text)) {
        salvaged = salvageTopLevelObjects(*region);
        if (!salvaged.isEmpty()) {
            qDebug().noquote() << QStringLiteral("My books nested salvage recovered %1 entries").arg(salvaged.size());
            return salvaged;
        }
    }
    return {};
}

QList<ordered_json> MyBooksPayloadDecoder::extractBooks(const ordered_json &decoded)
{
    const ordered_json *list = nullptr;
    if (decoded.is_array()) {
        list = &decoded;
    } else if (decoded.is_object()) {
        for (const char *key : {"items", "data", "result"}) {
            const auto member = decoded.find(key);
            // The first key with a value other than null settles the search:
            // {"items":5,"data":[{}]} gives an empty result, because "data" is not tried once
            // "items" is found.
            if (member != decoded.end() && !member->is_null()) {
                list = &*member;
                break;
            }
        }
    }
    if (!list || !list->is_array())
        return {};
    QList<ordered_json> objects;
    for (const ordered_json &element : *list) {
        if (element.is_object())
            objects.append(element);
    }
    return objects;
}

std::optional<std::string_view> MyBooksPayloadDecoder::bestEffortArrayRegion(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    if (text.front() == '[')
        return text;
    // Keys are searched in the lowered copy, but the result is cut from the original by index, so
    // both must have the same length. In {"Items": [{"id":1} the key is found at 1, the colon at 8
    // and the bracket at 10, and the view starts there.
    const std::string lower = asciiLower(text);
    for (const std::string_view key : {"\"items\"", "\"data\"", "\"result\""}) {
        const size_t keyAt = lower.find(key);
        if (keyAt == std::string::npos)
            continue;
        const size_t colon = lower.find(':', keyAt + key.size());
        if (colon == std::string::npos)
            continue;
        const size_t bracket = lower.find('[', colon + 1);
        if (bracket == std::string::npos)
            continue;
        return text.substr(bracket);
    }
    return std::nullopt;
}

// Counts open brackets and braces in one depth, so an object directly in the list opens at depth 1
// and closes at depth 2. For [{"a":{"b":1}},{"c":2 the inner braces move between 2 and 3 and are
// passed over, the first object is parsed when depth 2 closes, and the second never closes and is
// left out.
QList<ordered_json> MyBooksPayloadDecoder::salvageTopLevelObjects(std::string_view text)
{
    QList<ordered_json> objects;
    if (text.empty() || text.front() != '[')
        return objects;
    bool escaped = false;
    bool inString = false;
    int depth = 0;
    size_t start = std::string_view::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The character after a backslash is skipped unseen, so an escaped quote does not end the
        // string.
        if (escaped) {
            escaped = false;
            continue;
        }
        if (c == '\\') {
            escaped = true;
            continue;
        }
        if (c == '"') {
            inString = !inString;
            continue;
        }
        // Braces and brackets inside a string are text and must not change the depth.
        if (inString)
            continue;
        switch (c) {
        case '{':
            if (depth == 1)
                start = i;
            ++depth;
            break;
        case '}':
            if (depth > 0) {
                if (depth == 2 && start != std::string_view::npos) {
                    // A span that fails to parse is dropped alone; the scan goes on with the next
                    // object.
                    std::optional<ordered_json> object = json::parse(text.substr(start, i - start + 1));
                    if (object && object->is_object())
                        objects.append(std::move(*object));
                    start = std::string_view::npos;
                }
                --depth;
            }
            break;
        case '[':
            ++depth;
            break;
        case ']':
            if (depth > 0)
                --depth;
            break;
        default:
            break;
        }
    }
    return objects;
}
