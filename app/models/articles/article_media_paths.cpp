/*
 * Finds the picture path of an article record, whether it sits in a named member, in nested lists
 * and objects, or inside the content text. The walks are depth-first and stop at the first string
 * that normalizeMediaPath keeps and looksLikeMediaPath accepts, so key order decides which picture
 * wins. Record members go through pickMediaString and extractMediaString, which also judge members
 * by name. Content goes through extractFirstImageFromContent, which tries decoded JSON first and
 * text patterns after it.
 */
#include "app/models/articles/article_media_paths.h"

#include "app/models/articles/article_values.h"
#include "app/utils/text/content_text.h"
#include "app/utils/text/ecma_regex.h"

namespace {

constexpr int kMaxMediaDepth = 6;
constexpr int kMaxContentImageDepth = 8;

// Has no case-insensitive flag, so the caller passes lower-cased text. A query may follow the
// extension: "photo.jpg?v=2" matches, "photo.jpg.txt" does not.
const EcmaRegex &imageExtensionPattern()
{
    static const EcmaRegex pattern(uR"(\.(png|jpe?g|webp|gif|bmp|svg|avif)(\?.*)?$)");
    return pattern;
}

const EcmaRegex &sourceAttributePattern()
{
    static const EcmaRegex pattern(uR"(src\s*=\s*['"]([^'"]+)['"])", u"i");
    return pattern;
}

const EcmaRegex &imageMemberPattern()
{
    static const EcmaRegex pattern(uR"re("(?:url|src|image|imageUrl|path)"\s*:\s*"([^"]+)")re", u"i");
    return pattern;
}

bool containsAny(const std::string &key, std::initializer_list<const char *> parts)
{
    for (const char *part : parts) {
        if (key.find(part) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

namespace ArticleMediaPaths {

std::optional<QString> normalizeMediaPath(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString path = contentText::trimmed(*text);
    if (path.isEmpty())
        return std::nullopt;
    if (path.size() >= 2 && (path.front() == u'"' || path.front() == u'\'') && path.back() == path.front())
        path = contentText::trimmed(path.mid(1, path.size() - 2));
    // Slashes are unified before the prefix tests, so "~\img\a.png" becomes "~/img/a.png" and then
    // "/img/a.png". "wwwroot/img/a.png" ends as "/img/a.png" too, its first eight characters
    // giving way to one slash.
    path.replace(u'\\', u'/');
    if (path.startsWith(u"~/"))
        path.remove(0, 1);
    if (path.startsWith(u"./"))
        path.remove(0, 2);
    if (path.startsWith(u"wwwroot/", Qt::CaseInsensitive))
        path.replace(0, 8, QStringLiteral("/"));
    // Emptiness is tested again because quotes around nothing, or a bare "./", leave no text.
    const QString lower = path.toLower();
    if (path.isEmpty() || lower == u"null" || lower == u"undefined" || lower == u"none" || lower == u"n/a"
        || lower == u"-")
        return std::nullopt;
    return path;
}

// A known prefix is enough, so "/about" or a web address counts even without a picture extension.
bool looksLikeMediaPath(const QString &text)
{
    const QString lower = text.toLower();
    static const char16_t *const prefixes[]
        = {u"data:image/", u"blob:", u"https://", u"http://", u"//", u"/", u"./", u"../", u"wwwroot/"};
    for (const char16_t *prefix : prefixes) {
        if (lower.startsWith(QStringView(prefix)))
            return true;
    }
    if (lower.contains(u"uploads/") || lower.contains(u"\\uploads\\"))
        return true;
    return imageExtensionPattern().test(lower);
}

// Depth starts at 0 and grows by one per list or object, so a string inside six levels is still
// read and one inside seven is not. Numbers and booleans yield none.
std::optional<QString> extractMediaString(const ordered_json &value, int depth)
{
    if (value.is_null() || depth > kMaxMediaDepth)
        return std::nullopt;
    if (value.is_string()) {
        std::optional<QString> path = normalizeMediaPath(contentText::string(value));
        return path && looksLikeMediaPath(*path) ? path : std::nullopt;
    }
    if (value.is_array()) {
        for (const ordered_json &element : value) {
            if (std::optional<QString> path = extractMediaString(element, depth + 1))
                return path;
        }
        return std::nullopt;
    }
    if (!value.is_object())
        return std::nullopt;
    // These names are tried in list order, not record order: {"path": "/a.png", "url": "/b.png"}
    // gives "/b.png".
    const articleValues::LowerCasedMembers lowered = articleValues::lowerCasedMembers(value);
    for (const char *key : {"url", "path", "src", "source", "href", "file", "fileurl", "mediaurl", "mediapath",
             "thumbnailurl", "thumbnailpath", "coverurl", "coverimageurl", "imageurl", "imagepath", "value"}) {
        const ordered_json *found = articleValues::findLowerCased(lowered, key);
        if (!found)
            continue;
        if (std::optional<QString> path = extractMediaString(*found, depth + 1))
            return path;
    }
    // Other members are tried only when the name hints at a picture: {"link": "/about"} is passed
    // over although "/about" would pass looksLikeMediaPath.
    for (const auto &[key, element] : lowered) {
        if (!containsAny(key, {"url", "path", "image", "thumb", "cover", "banner", "media"}))
            continue;
        if (std::optional<QString> path = extractMediaString(*element, depth + 1))
            return path;
    }
    return std::nullopt;
}

// Keys match by exact spelling, in the order given. A key whose value yields no picture does not
// end the search; the next key, and at last the scan by name, follow.
std::optional<QString> pickMediaString(const ordered_json &object, Keys keys)
{
    if (!object.is_object())
        return std::nullopt;
    for (const char *key : keys) {
        const auto found = object.find(key);
        if (found == object.end())
            continue;
        if (std::optional<QString> path = extractMediaString(*found))
            return path;
    }
    // The same scan for every key list: a reply with only a cover still yields a thumbnail, and the reverse.
    for (const auto &[key, element] : object.items()) {
        if (!containsAny(articleValues::lowerCasedKey(key), {"thumb", "thumbnail", "cover", "banner", "image"}))
            continue;
        if (std::optional<QString> path = extractMediaString(element))
            return path;
    }
    return std::nullopt;
}

std::optional<QString> extractFirstImageFromContent(const std::optional<QString> &text)
{
    if (!text || contentText::isBlank(*text))
        return std::nullopt;
    const QString content = contentText::trimmed(*text);
    if (const std::optional<ordered_json> decoded = json::parse(content.toStdString())) {
        try {
            if (std::optional<QString> image = extractFirstImageFromDynamic(*decoded))
                return image;
        } catch (const std::exception &) {
            // A fault inside decoded content leaves the patterns to try.
        }
    }
    // Reached when the content is no JSON or its decoded form held no path. In {"html": "<img
    // src='/a.png'>"} the whole string is no path, yet the first pattern takes "/a.png" out of the
    // raw text. Each pattern offers its first match only.
    for (const EcmaRegex *pattern : {&sourceAttributePattern(), &imageMemberPattern()}) {
        const std::optional<EcmaRegex::Match> match = pattern->match(content);
        if (!match)
            continue;
        std::optional<QString> path = normalizeMediaPath(match->captured(1));
        if (path && looksLikeMediaPath(*path))
            return path;
    }
    return std::nullopt;
}

std::optional<QString> extractFirstImageFromDynamic(const ordered_json &value, int depth)
{
    if (value.is_null() || depth > kMaxContentImageDepth)
        return std::nullopt;
    if (value.is_string()) {
        std::optional<QString> path = normalizeMediaPath(contentText::string(value));
        return path && looksLikeMediaPath(*path) ? path : std::nullopt;
    }
    if (value.is_array()) {
        for (const ordered_json &element : value) {
            if (std::optional<QString> path = extractFirstImageFromDynamic(element, depth + 1))
                return path;
        }
        return std::nullopt;
    }
    if (!value.is_object())
        return std::nullopt;
    const articleValues::LowerCasedMembers lowered = articleValues::lowerCasedMembers(value);
    for (const char *key :
        {"url", "src", "path", "image", "imageurl", "imagepath", "thumbnailurl", "thumbnailpath", "coverurl"}) {
        const ordered_json *found = articleValues::findLowerCased(lowered, key);
        if (!found)
            continue;
        if (std::optional<QString> path = extractFirstImageFromDynamic(*found, depth + 1))
            return path;
    }
    // Unlike extractMediaString, this tries every member whatever its name, so a picture under a
    // name such as "blocks" is still reached, within the depth limit of 8.
    for (const auto &[key, element] : lowered) {
        if (std::optional<QString> path = extractFirstImageFromDynamic(*element, depth + 1))
            return path;
    }
    return std::nullopt;
}

} // namespace ArticleMediaPaths
