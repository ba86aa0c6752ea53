#include "app/models/segments/segment_content_recovery.h"

#include "app/utils/text/content_text.h"

#include <algorithm>
#include <initializer_list>

using namespace contentText;

namespace segmentContentRecovery {

namespace {

constexpr int kMaxNestedDecodes = 3;
constexpr int kMaxFragmentDepth = 9;
constexpr qsizetype kMaxFragments = 220;

std::optional<ordered_json> tryDecodeJsonNode(const QString &text)
{
    const QString s = stripCodeFence(trimmed(text));
    if (s.isEmpty() || !(s.startsWith(u'{') || s.startsWith(u'[')))
        return std::nullopt;
    try {
        return decodePossiblyNestedJson(s);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// The first member holding something other than null or a blank text.
const ordered_json *firstByKeys(const ordered_json &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const ordered_json &value = member(object, key);
        if (value.is_null() || (value.is_string() && isBlank(string(value))))
            continue;
        return &value;
    }
    return nullptr;
}

std::optional<QString> firstTextByKeys(const ordered_json &object, std::initializer_list<const char *> keys)
{
    const ordered_json *value = firstByKeys(object, keys);
    if (!value || !(value->is_string() || value->is_number() || value->is_boolean()))
        return std::nullopt;
    return textForm(*value);
}

QStringList collectTextFragments(const ordered_json &value, int depth);

QStringList collectMembers(const ordered_json &object, int depth)
{
    static const char *const named[] = {"title", "subtitle", "summary", "description", "content", "body", "text",
        "markdown", "html", "article", "sections", "blocks", "paragraphs"};
    QStringList out;
    for (const char *key : named) {
        if (out.size() >= kMaxFragments)
            return out;
        if (object.contains(key))
            out += collectTextFragments(object.at(key), depth + 1);
    }
    if (!out.isEmpty())
        return out;
    static const QStringList skipped {QStringLiteral("id"), QStringLiteral("createdat"), QStringLiteral("updatedat"),
        QStringLiteral("publishedat"), QStringLiteral("viewcount"), QStringLiteral("isactive"),
        QStringLiteral("author"), QStringLiteral("thumbnailurl"), QStringLiteral("coverimageurl"),
        QStringLiteral("categoryid"), QStringLiteral("categoryname"), QStringLiteral("articletype"),
        QStringLiteral("tags"), QStringLiteral("slug")};
    for (const auto &[key, element] : object.items()) {
        if (out.size() >= kMaxFragments)
            return out;
        if (!skipped.contains(QString::fromStdString(key).toLower()))
            out += collectTextFragments(element, depth + 1);
    }
    return out;
}

// Texts of a value in document order. A list or object stops gathering once it holds 220 or more.
QStringList collectTextFragments(const ordered_json &value, int depth)
{
    if (value.is_null() || depth >= kMaxFragmentDepth)
        return {};
    if (value.is_string()) {
        const QString text = trimmed(string(value));
        if (text.isEmpty())
            return {};
        if (const std::optional<ordered_json> decoded = tryDecodeJsonNode(text))
            return collectTextFragments(*decoded, depth + 1);
        return splitParagraphs(text);
    }
    if (value.is_number() || value.is_boolean())
        return {textForm(value)};
    if (value.is_array()) {
        QStringList out;
        for (const ordered_json &element : value) {
            out += collectTextFragments(element, depth + 1);
            if (out.size() >= kMaxFragments)
                break;
        }
        return out;
    }
    if (value.is_object()) {
        const std::optional<ordered_json> segments = extractSegments(value);
        if (segments && !segments->empty())
            return {};
        return collectMembers(value, depth);
    }
    return {};
}

constexpr QStringView kFence = u"```";

// How many characters of a language label follow an opening fence at `at` (0 when none does).
qsizetype fenceLabelLength(const QString &text, qsizetype at)
{
    for (const char16_t *label : {u"json", u"javascript", u"js", u"txt", u"text"}) {
        const QStringView name(label);
        if (QStringView(text).mid(at).startsWith(name, Qt::CaseInsensitive))
            return name.size();
    }
    return 0;
}

// The body, trimmed, of a fence that wraps the whole (trimmed) text. The opening fence must be a line of its own
// (an optional language label): a text that merely starts with inline code, "```ls``` lists files ```x```", is
// not wrapped.
std::optional<QString> wholeFenceBody(const QString &t)
{
    if (!t.startsWith(kFence) || !t.endsWith(kFence))
        return std::nullopt;
    qsizetype lineEnd = 3;
    while (lineEnd < t.size() && !isLineTerminator(t[lineEnd]))
        ++lineEnd;
    const qsizetype closeStart = t.size() - 3;
    if (lineEnd > closeStart || QStringView(t).mid(3, lineEnd - 3).contains(u'`'))
        return std::nullopt;
    qsizetype bodyStart = 3;
    if (const qsizetype label = fenceLabelLength(t, 3); 3 + label <= closeStart)
        bodyStart += label;
    return trimmed(t.mid(bodyStart, closeStart - bodyStart));
}

// The body, trimmed, of the first fenced block in the text (from the first fence to the next one); none when
// there is no such block or its body is blank.
std::optional<QString> firstFencedBody(const QString &t)
{
    const qsizetype open = t.indexOf(kFence);
    if (open < 0)
        return std::nullopt;
    const qsizetype bodyStart = open + 3 + fenceLabelLength(t, open + 3);
    const qsizetype close = t.indexOf(kFence, bodyStart);
    if (close < 0)
        return std::nullopt;
    const QString body = trimmed(t.mid(bodyStart, close - bodyStart));
    if (body.isEmpty())
        return std::nullopt;
    return body;
}

// True when the text decodes as a segments document with at least one segment object.
bool holdsSegments(const QString &text)
{
    try {
        const std::optional<ordered_json> list = extractSegments(decodePossiblyNestedJson(text));
        return list && std::any_of(list->begin(), list->end(), [](const ordered_json &e) { return e.is_object(); });
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

QString stripInvisible(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u != 0xFEFF && u != 0x200B && u != 0x200C && u != 0x200D)
            out += c;
    }
    return out;
}

QString stripCodeFence(const QString &text)
{
    const QString t = trimmed(text);
    if (const std::optional<QString> body = wholeFenceBody(t))
        return *body;
    // A block inside other text is taken only when it holds the segments themselves: anything else in it, such
    // as inline code ("Run ```ls``` first"), is content that writing the document back must keep.
    if (const std::optional<QString> body = firstFencedBody(t); body && holdsSegments(*body))
        return *body;
    return t;
}

ordered_json decodePossiblyNestedJson(const QString &text)
{
    ordered_json value = parseJson(stripCodeFence(text));
    // A text that is itself a quoted JSON text is decoded too: otherwise only one level could ever be undone,
    // since a text starting with "{" or "[" never decodes to another text.
    for (int round = 0; round < kMaxNestedDecodes && value.is_string(); ++round) {
        const QString inner = stripCodeFence(trimmed(stripInvisible(string(value))));
        if (!(inner.startsWith(u'{') || inner.startsWith(u'[') || inner.startsWith(u'"')))
            return value;
        value = parseJson(inner);
    }
    return value;
}

std::optional<ordered_json> extractSegments(const ordered_json &value)
{
    if (value.is_array())
        return value;
    if (!value.is_object())
        return std::nullopt;
    if (const ordered_json &segments = member(value, "segments"); segments.is_array())
        return segments;
    for (const char *key : {"data", "result", "items", "payload", "content"}) {
        const ordered_json &envelope = member(value, key);
        std::optional<ordered_json> found;
        if (envelope.is_string()) {
            if (const std::optional<ordered_json> decoded = tryDecodeJsonNode(string(envelope)))
                found = extractSegments(*decoded);
        } else {
            found = extractSegments(envelope);
        }
        if (found)
            return found;
    }
    return std::nullopt;
}

std::vector<ordered_json> extractLegacySegments(const ordered_json &root)
{
    std::vector<ordered_json> segments;
    if (!root.is_object())
        return segments;
    QStringList added;
    auto add = [&](const QString &text, std::optional<int> headingLevel) {
        const QString fragment = normalizeFragment(text);
        if (fragment.isEmpty() || added.contains(fragment))
            return;
        added += fragment;
        ordered_json segment = ordered_json::object();
        segment["type"] = headingLevel ? "heading" : "paragraph";
        segment["index"] = qint64(segments.size());
        segment["text"] = fragment.toStdString();
        if (headingLevel)
            segment["level"] = *headingLevel;
        segments.push_back(std::move(segment));
    };
    if (const auto title = firstTextByKeys(root, {"title", "Title", "headline"}))
        add(*title, 1);
    if (const auto subtitle = firstTextByKeys(root, {"subtitle", "subTitle", "Subtitle"}))
        add(*subtitle, 2);
    if (const auto summary = firstTextByKeys(root, {"summary", "Summary", "description", "Description"}))
        add(*summary, std::nullopt);
    if (const ordered_json *body = firstByKeys(root,
            {"contentJson", "content", "Content", "body", "Body", "text", "Text", "article", "Article", "markdown",
                "Markdown", "html", "Html"})) {
        for (const QString &fragment : collectTextFragments(*body, 0))
            add(fragment, std::nullopt);
    }
    if (segments.empty()) {
        for (const QString &fragment : collectTextFragments(root, 0))
            add(fragment, std::nullopt);
    }
    return segments;
}

QStringList splitParagraphs(const QString &text)
{
    QString s = stripCodeFence(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    s = trimmed(s);
    if (s.isEmpty())
        return {};
    // Split at "\n\s*\n": from a line break through the white space after it, to the last line break in it.
    QStringList pieces;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < s.size()) {
        if (s[i] != u'\n') {
            ++i;
            continue;
        }
        qsizetype runEnd = i + 1;
        qsizetype lastBreak = -1;
        while (runEnd < s.size() && isPatternSpace(s[runEnd])) {
            if (s[runEnd] == u'\n')
                lastBreak = runEnd;
            ++runEnd;
        }
        if (lastBreak < 0) {
            ++i;
            continue;
        }
        pieces += s.mid(start, i - start);
        start = lastBreak + 1;
        i = start;
    }
    pieces += s.mid(start);

    QStringList paragraphs;
    for (const QString &piece : pieces) {
        const QString fragment = normalizeFragment(piece);
        if (!fragment.isEmpty())
            paragraphs += fragment;
    }
    if (paragraphs.isEmpty()) {
        const QString whole = normalizeFragment(s);
        if (!whole.isEmpty())
            paragraphs += whole;
    }
    return paragraphs;
}

QString normalizeFragment(const QString &text)
{
    QString s = trimmed(stripInvisible(text));
    if (s.isEmpty())
        return s;
    s = trimmed(collapseSpaces(stripCodeFence(s)));
    const QString lower = s.toLower();
    if (lower == u"null" || lower == u"undefined" || lower == u"none" || lower == u"{}" || lower == u"[]")
        return QString();
    return s;
}

} // namespace segmentContentRecovery
