/*
 * Digs a usable media path out of loosely shaped JSON. resolve() does the walking: it calls itself
 * on list elements and object members, passing a growing depth, and the first hit ends the search.
 * A string is cleaned by normalize(), judged by looksLikeMediaPath(), and if it fails that test is
 * searched by findInText(), whose find must pass the same two steps. No state is kept between
 * calls, so the result depends on the value and its order alone.
 */
#include "app/models/segments/segment_media_path.h"

#include "app/utils/text/content_text.h"

using namespace contentText;

namespace {

// The outer value counts as 0 and 7 is refused, so a string inside six nested lists is still read
// and one inside seven is not.
constexpr int kMaxMediaDepth = 7;

const QStringList &imageExtensions()
{
    // In the order a pattern tries them: "jpeg" before "jpg".
    static const QStringList extensions {QStringLiteral("png"), QStringLiteral("jpeg"), QStringLiteral("jpg"),
        QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("bmp"), QStringLiteral("svg"),
        QStringLiteral("avif")};
    return extensions;
}

// Length of the image extension that starts at `at` (case ignored), 0 when there is none.
qsizetype imageExtensionAt(QStringView text, qsizetype at)
{
    // Only the start is compared, so "pngx" still gives 3. endsLikeImage() checks what follows the
    // extension, while matchImagePathAt() ends the path there unless a query follows.
    for (const QString &extension : imageExtensions()) {
        if (text.mid(at).startsWith(extension, Qt::CaseInsensitive))
            return extension.size();
    }
    return 0;
}

// ASCII only: a space, a colon, "%" or a Cyrillic letter ends a run.
bool isPathChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-'
        || u == u'.' || u == u'/';
}

bool isUrlChar(QChar c)
{
    return !isPatternSpace(c) && c != u'<' && c != u'>';
}

// \.(png|jpe?g|webp|gif|bmp|svg|avif)(\?.*)?$ on a lower-cased path.
bool endsLikeImage(const QString &path)
{
    // The "." of the pattern does not match a line break, so a query counts only when no line
    // break comes after it. Knowing the last break answers that for every dot without another
    // scan.
    qsizetype lastLineEnd = -1;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (isLineTerminator(path[i]))
            lastLineEnd = i;
    }
    for (qsizetype dot = path.indexOf(u'.'); dot >= 0; dot = path.indexOf(u'.', dot + 1)) {
        const qsizetype extension = imageExtensionAt(path, dot + 1);
        if (extension == 0)
            continue;
        const qsizetype end = dot + 1 + extension;
        // For "a.png?v=2" the dot is at 1 and the end is 5, where the "?" stands, so it matches.
        // In "a.png.txt" a dot stands there instead, and the next dot has no image extension.
        if (end == path.size() || (path[end] == u'?' && lastLineEnd < end))
            return true;
    }
    return false;
}

// An http(s) URL starting at `at`: the scheme and every following character up to white space, "<" or ">".
qsizetype matchUrlAt(const QString &text, qsizetype at)
{
    qsizetype i = at;
    if (QStringView(text).mid(i).startsWith(u"https://", Qt::CaseInsensitive))
        i += 8;
    else if (QStringView(text).mid(i).startsWith(u"http://", Qt::CaseInsensitive))
        i += 7;
    else
        return -1;
    const qsizetype start = i;
    while (i < text.size() && isUrlChar(text[i]))
        ++i;
    // A bare scheme with nothing after it is no match.
    return i > start ? i : -1;
}

// An image file path starting at `at`: path characters up to the last image extension among them, then an
// optional query.
qsizetype matchImagePathAt(const QString &text, qsizetype at)
{
    qsizetype runEnd = at;
    while (runEnd < text.size() && isPathChar(text[runEnd]))
        ++runEnd;
    // Going backwards makes the last extension win, so "a.png/b.jpg" is taken whole. Stopping
    // before the first character means that ".png" without a name does not match.
    for (qsizetype dot = runEnd - 1; dot > at; --dot) {
        if (text[dot] != u'.')
            continue;
        const qsizetype extension = imageExtensionAt(text, dot + 1);
        if (extension == 0)
            continue;
        qsizetype end = dot + 1 + extension;
        if (end < text.size() && text[end] == u'?') {
            ++end;
            // The query takes the wider URL character set, since "=" and "&" in "a.png?w=1&h=2"
            // are not path characters.
            while (end < text.size() && isUrlChar(text[end]))
                ++end;
        }
        return end;
    }
    return -1;
}

} // namespace

std::optional<QString> SegmentMediaPath::firstNonEmpty(const std::vector<ordered_json> &candidates)
{
    // The order of the candidates is their priority, and each one starts with the full depth
    // allowance.
    for (const ordered_json &candidate : candidates) {
        if (auto path = resolve(candidate); path && !path->isEmpty())
            return path;
    }
    return std::nullopt;
}

std::optional<QString> SegmentMediaPath::resolve(const ordered_json &value, int depth)
{
    if (value.is_null() || depth >= kMaxMediaDepth)
        return std::nullopt;
    if (value.is_string()) {
        const std::optional<QString> path = normalize(string(value));
        if (!path || path->isEmpty())
            return std::nullopt;
        if (looksLikeMediaPath(*path))
            return path;
        // The text as a whole is no path but may mention one: "See ./a.png here" yields "./a.png",
        // which the second cleaning turns into "a.png".
        if (const auto found = findInText(*path)) {
            const std::optional<QString> candidate = normalize(*found);
            if (candidate && looksLikeMediaPath(*candidate))
                return candidate;
        }
        return std::nullopt;
    }
    if (value.is_array()) {
        for (const ordered_json &element : value) {
            if (auto path = resolve(element, depth + 1))
                return path;
        }
        return std::nullopt;
    }
    if (!value.is_object())
        return std::nullopt;

    // Keys compared in lower case; when two keys fold alike the later value stays, at the first one's place.
    ordered_json lowered = ordered_json::object();
    for (const auto &[key, element] : value.items())
        lowered[QString::fromStdString(key).toLower().toStdString()] = element;
    // These names are tried in this order, whatever order the object has them in.
    static const char *const preferred[] = {
        "url", "path", "src", "source", "image", "imageurl", "imagepath", "mediaurl", "mediapath", "file", "fileurl"};
    for (const char *key : preferred) {
        if (auto path = resolve(member(lowered, key), depth + 1))
            return path;
    }
    // The second pass goes in document order and accepts longer names such as "thumbnailurl".
    // Members whose key has none of these words are not entered, so a link under "caption" is not
    // picked up.
    for (const auto &[key, element] : lowered.items()) {
        const bool mediaKey = key.find("url") != std::string::npos || key.find("path") != std::string::npos
            || key.find("image") != std::string::npos || key.find("media") != std::string::npos
            || key.find("file") != std::string::npos || key.find("src") != std::string::npos;
        if (!mediaKey)
            continue;
        if (auto path = resolve(element, depth + 1))
            return path;
    }
    return std::nullopt;
}

std::optional<QString> SegmentMediaPath::normalize(const QString &text)
{
    QString path = trimmed(text);
    if (path.isEmpty())
        return std::nullopt;
    // One matching pair of quotes is removed. The length check keeps a lone quote, which both
    // starts and ends the text, from being read as a pair.
    if (path.size() >= 2
        && ((path.startsWith(u'"') && path.endsWith(u'"')) || (path.startsWith(u'\'') && path.endsWith(u'\''))))
        path = trimmed(path.mid(1, path.size() - 2));
    else if (path == u"\"" || path == u"'")
        return std::nullopt;
    // This comes before the prefix checks so that "~\", ".\" and "wwwroot\" are recognised as
    // well.
    path.replace(u'\\', u'/');
    if (path.startsWith(u"~/"))
        path.remove(0, 1);
    if (path.startsWith(u"./"))
        path.remove(0, 2);
    if (path.startsWith(u"wwwroot/", Qt::CaseInsensitive))
        path.replace(0, 8, QStringLiteral("/"));
    // Checked last because removing quotes or a prefix can leave nothing or uncover a placeholder,
    // as with "null" inside quotes.
    const QString lower = path.toLower();
    if (path.isEmpty() || lower == u"null" || lower == u"undefined" || lower == u"none" || lower == u"n/a"
        || lower == u"-")
        return std::nullopt;
    return path;
}

bool SegmentMediaPath::looksLikeMediaPath(const QString &path)
{
    const QString p = path.toLower();
    // A prefix is enough without an image extension, so rooted paths and web addresses of videos
    // or other files pass too.
    static const char16_t *const prefixes[]
        = {u"data:image/", u"blob:", u"https://", u"http://", u"//", u"/", u"uploads/"};
    for (const char16_t *prefix : prefixes) {
        if (p.startsWith(QStringView(prefix)))
            return true;
    }
    if (p.contains(u"/uploads/"))
        return true;
    if (p.contains(u"/api/mediafile/") && p.endsWith(u"/stream"))
        return true;
    return endsLikeImage(p);
}

std::optional<QString> SegmentMediaPath::findInText(const QString &text)
{
    // Leftmost match; at each place a URL is tried before a file path. A run of path characters that holds
    // no image extension fails from every place inside it, so it is passed over once.
    qsizetype failedRunEnd = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        qsizetype end = matchUrlAt(text, at);
        if (end < 0 && at >= failedRunEnd && isPathChar(text[at])) {
            end = matchImagePathAt(text, at);
            if (end < 0) {
                failedRunEnd = at;
                while (failedRunEnd < text.size() && isPathChar(text[failedRunEnd]))
                    ++failedRunEnd;
            }
        }
        if (end > at)
            return text.mid(at, end - at);
    }
    return std::nullopt;
}
