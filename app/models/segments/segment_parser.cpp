/*
 * Turns pasted or fetched text into segments by trying JSON first, then tag markup, then a bare
 * HTML fragment. On the JSON path the text is unwrapped, searched for a list, decoded element by
 * element and sorted by index. The other two paths build segments themselves and encode them back
 * to JSON, so a success carries a JSON text on each path. Expected misses come back as failure
 * results, while exceptions from decoding are turned into results by the entry point.
 */
#include "app/models/segments/segment_parser.h"

#include "app/models/segments/segment_format_error.h"
#include "app/models/segments/segment_tag_markup.h"
#include "app/models/segments/segment_tag_utils.h"
#include "app/models/segments/segment_texts.h"
#include "app/utils/text/content_text.h"

#include <algorithm>

using namespace contentText;

namespace {

// A string whose content starts like an object or list but does not parse is kept as a string. The
// caller then reports a missing list, not a syntax error from the inner text.
ordered_json decodePossiblyNestedJson(const QString &text)
{
    ordered_json value = parseJson(text);
    if (!value.is_string())
        return value;
    // One more level: a document sent as a JSON string.
    const QString inner = trimmed(SegmentTagUtils::stripInvisible(string(value)));
    if (inner.startsWith(u'{') || inner.startsWith(u'[')) {
        try {
            return parseJson(inner);
        } catch (const std::exception &) {
        }
    }
    return ordered_json(inner.toStdString());
}

// Searches depth first and returns a pointer into value, so value must outlive the result. The
// first array met wins even when it is empty: {"data": [], "items": [...]} yields the empty "data"
// list.
const ordered_json *extractSegments(const ordered_json &value)
{
    if (value.is_array())
        return &value;
    if (!value.is_object())
        return nullptr;
    // A "segments" member that is not an array does not end the search; the envelope keys are
    // still tried.
    if (const ordered_json &segments = member(value, "segments"); segments.is_array())
        return &segments;
    for (const char *key : {"data", "result", "items", "payload", "book", "content"}) {
        const ordered_json &envelope = member(value, key);
        if (envelope.is_array())
            return &envelope;
        if (envelope.is_object()) {
            if (const ordered_json *found = extractSegments(envelope))
                return found;
        }
    }
    return nullptr;
}

// Writes just the members that the markup and HTML paths fill in. A segment with a style, url or
// table data would lose them here.
ordered_json segmentToJson(const Segment &segment)
{
    ordered_json object = ordered_json::object();
    object["type"] = segment.type().toStdString();
    object["index"] = segment.index();
    if (segment.text() && !segment.text()->isEmpty())
        object["text"] = segment.text()->toStdString();
    if (segment.html() && !segment.html()->isEmpty())
        object["html"] = segment.html()->toStdString();
    if (segment.level())
        object["level"] = *segment.level();
    return object;
}

QString encodeSegments(const QList<Segment> &segments)
{
    ordered_json list = ordered_json::array();
    for (const Segment &segment : segments)
        list.push_back(segmentToJson(segment));
    ordered_json document = ordered_json::object();
    document["segments"] = std::move(list);
    return json::compactText(document);
}

bool looksLikeHtml(const QString &text)
{
    const QString t = trimmedStart(text);
    return t.startsWith(u'<') && t.contains(u'>');
}

SegmentParseResult failure(const QString &error)
{
    return SegmentParseResult {{}, error, std::nullopt};
}

SegmentParseResult success(QList<Segment> segments, const QString &normalizedJson)
{
    return SegmentParseResult {std::move(segments), std::nullopt, normalizedJson};
}

SegmentParseResult parseMarkup(const QString &text)
{
    QList<Segment> segments = SegmentTagMarkup::parse(text);
    if (segments.isEmpty())
        return failure(SegmentTexts::noSegmentsInMarkup);
    // Encode before the move below, which leaves the list unspecified.
    const QString json = encodeSegments(segments);
    return success(std::move(segments), json);
}

// Throws on bad syntax and on a segment that fails to decode.
SegmentParseResult parseDocument(const QString &text)
{
    // Must stay alive through the loop, because list points into it.
    const ordered_json root = decodePossiblyNestedJson(text);
    const ordered_json *list = extractSegments(root);
    if (!list)
        return failure(SegmentTexts::noSegmentsList);
    QList<Segment> segments;
    for (const ordered_json &element : *list) {
        // Elements that are not objects are skipped, so "[1, 2]" ends in the segmentsEmpty
        // failure.
        if (element.is_object())
            segments += Segment::fromJson(element);
    }
    if (segments.isEmpty())
        return failure(SegmentTexts::segmentsEmpty);
    // One index of 0 or more is enough to sort. Segments without one hold -1 and move to the
    // front: 2, -1, 0 becomes -1, 0, 2. The stable sort keeps equal indexes in source order, and
    // the returned JSON text is not reordered.
    const bool indexed = std::any_of(segments.begin(), segments.end(), [](const Segment &s) { return s.index() >= 0; });
    if (indexed) {
        std::stable_sort(
            segments.begin(), segments.end(), [](const Segment &a, const Segment &b) { return a.index() < b.index(); });
    }
    return success(std::move(segments), text);
}

QString describe(const std::exception &error)
{
    // Works because the caller catches by reference, which keeps the exception's real type.
    if (const auto *format = dynamic_cast<const SegmentFormatError *>(&error))
        return format->description();
    return QString::fromUtf8(error.what());
}

} // namespace

SegmentParseResult parseSegmentsFromJson(const QString &text)
{
    const QString t = trimmed(SegmentTagUtils::stripInvisible(text));
    if (t.isEmpty())
        return failure(SegmentTexts::jsonEmpty);

    // A text that is a JSON document is read as one even when a line of it looks like a tag line (a short
    // list written on one line, "[1, 2]"): reading it as markup would replace the document when saved.
    bool isJsonDocument = true;
    try {
        // Parsed just to see whether it throws; parseDocument parses the text again.
        parseJson(t);
    } catch (const std::exception &) {
        isJsonDocument = false;
    }
    if (!isJsonDocument && SegmentTagMarkup::looksLikeTagMarkup(t))
        return parseMarkup(t);

    try {
        return parseDocument(t);
    } catch (const std::exception &error) {
        // HTML arrives here through the syntax error that parseDocument throws. The whole text
        // becomes the html of a single paragraph.
        if (!isJsonDocument && looksLikeHtml(t)) {
            const QList<Segment> segments {
                Segment(SegmentFields {.type = QStringLiteral("paragraph"), .index = 0, .html = t})};
            return success(segments, encodeSegments(segments));
        }
        return failure(SegmentTexts::jsonFormatError + describe(error));
    }
}
