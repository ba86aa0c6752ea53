/*
 * Holds segment content twice, as raw JSON blocks and as decoded records, where one position means
 * the same segment in both lists. fromContentJson fills and sorts them; each edit must change both
 * and set the dirty flag. plainTextOf reads a decoded record, while toContentJson writes only the
 * raw blocks, so a change made to the records alone would be lost on saving.
 */
#include "app/models/segments/editable_segments_document.h"

#include "app/models/segments/segment_content_recovery.h"
#include "app/platform/system/system_clock.h"
#include "app/utils/async/clock.h"
#include "app/utils/text/content_text.h"

#include <algorithm>
#include <limits>
#include <numeric>

using namespace contentText;
namespace recovery = segmentContentRecovery;

namespace {

std::vector<ordered_json> wrapAsSingleParagraph(const QString &text)
{
    ordered_json paragraph = ordered_json::object();
    paragraph["type"] = "paragraph";
    paragraph["index"] = 0;
    paragraph["text"] = text.toStdString();
    return {std::move(paragraph)};
}

// When removing the code fence leaves nothing, the trimmed original is used, so the paragraph is
// not empty.
QString sanitizeFallbackRaw(const QString &text)
{
    const QString unfenced = trimmed(recovery::stripCodeFence(text));
    return unfenced.isEmpty() ? trimmed(text) : unfenced;
}

ordered_json rootWith(const std::vector<ordered_json> &segments)
{
    ordered_json root = ordered_json::object();
    root["segments"] = ordered_json(segments);
    return root;
}

std::optional<qint64> indexValue(const ordered_json &segment)
{
    return integer(member(segment, "index"));
}

} // namespace

// Decodes one record per raw block, which sets up the shared positions. A block that cannot be
// decoded throws. The clock is read at each text edit and must still exist then.
EditableSegmentsDocument::EditableSegmentsDocument(
    ordered_json root, std::vector<ordered_json> rawSegments, const Clock *clock)
    : m_root(std::move(root))
    , m_rawSegments(std::move(rawSegments))
    , m_clock(clock)
{
    m_segmentList.reserve(qsizetype(m_rawSegments.size()));
    for (const ordered_json &segment : m_rawSegments)
        m_segmentList += Segment::fromJson(segment);
}

EditableSegmentsDocument EditableSegmentsDocument::fromContentJson(const QString &contentJson, const Clock *clock)
{
    const QString t = trimmed(contentJson);
    // Blank content opens as a document without segments, not as one empty paragraph.
    if (t.isEmpty())
        return EditableSegmentsDocument(rootWith({}), {}, clock);

    ordered_json root;
    std::vector<ordered_json> raw;
    try {
        // Tries the segment list first, then the legacy layout, then a single paragraph of the
        // source text.
        root = recovery::decodePossiblyNestedJson(t);
        if (const std::optional<ordered_json> list = recovery::extractSegments(root)) {
            for (const ordered_json &element : *list) {
                if (element.is_object())
                    raw.push_back(element);
            }
        }
        if (raw.empty())
            raw = recovery::extractLegacySegments(root);
        // JSON in which no block is found is shown as its own source text. The root is replaced
        // along with the blocks, so that saving writes the new shape.
        if (raw.empty()) {
            raw = wrapAsSingleParagraph(sanitizeFallbackRaw(t));
            root = rootWith(raw);
        }
    } catch (const std::exception &) {
        // Not JSON: the whole text is one paragraph, blank lines included.
        raw = wrapAsSingleParagraph(sanitizeFallbackRaw(t));
        root = rootWith(raw);
    }
    // Stands outside the try block on purpose of order: a block that Segment refuses reaches the
    // caller as an exception and is not turned into a paragraph.
    EditableSegmentsDocument document(std::move(root), std::move(raw), clock);
    document.sortByIndexIfPossible();
    return document;
}

// The first source with content wins: edited text, a paragraph's sentences, text, HTML, then
// parts. Sentences "A." and "B." give "A. B."; a sentence without text offers its HTML. With no
// source the result is empty.
QString EditableSegmentsDocument::plainTextOf(const Segment &segment)
{
    if (segment.hasEditedText())
        return *segment.editedText();
    if (segment.isParagraph() && segment.sentences() && !segment.sentences()->isEmpty()) {
        QStringList texts;
        for (const Sentence &sentence : *segment.sentences())
            texts += !sentence.text.isEmpty() ? sentence.text : sentence.html.value_or(QString());
        return texts.join(u' ');
    }
    if (segment.text() && !segment.text()->isEmpty())
        return *segment.text();
    if (segment.html() && !segment.html()->isEmpty())
        return *segment.html();
    if (segment.parts() && segment.parts()->is_array() && !segment.parts()->empty()) {
        QStringList texts;
        for (const ordered_json &part : *segment.parts()) {
            if (const ordered_json &text = member(part, "text"); text.is_string())
                texts += string(text);
        }
        return texts.join(u' ');
    }
    return QString();
}

bool EditableSegmentsDocument::isValidIndex(qsizetype position) const
{
    return position >= 0 && position < m_segmentList.size() && position < qsizetype(m_rawSegments.size());
}

// A blank text or a bad position changes nothing and returns false.
bool EditableSegmentsDocument::replaceText(qsizetype position, const QString &newText, const QString &editor)
{
    const QString text = trimmed(newText);
    if (!isValidIndex(position) || text.isEmpty())
        return false;
    const QString time = trimmed(json::formatIsoLocal(m_clock->nowUtcMicros()));
    m_segmentList[position]
        = m_segmentList[position].copyWith({.editedText = text, .editedBy = editor, .editedAt = time});
    // The edit is stored beside the block's original text, which stays as it was, with the same
    // time stamp as the decoded record.
    ordered_json &raw = m_rawSegments[std::size_t(position)];
    raw["edited_text"] = text.toStdString();
    raw["edited_by"] = editor.toStdString();
    raw["edited_at"] = time.toStdString();
    m_isDirty = true;
    return true;
}

bool EditableSegmentsDocument::toggleUnderline(qsizetype position)
{
    if (!isValidIndex(position))
        return false;
    const bool underlined = !m_segmentList[position].isUnderlined();
    m_segmentList[position] = m_segmentList[position].copyWith({.isUnderlined = underlined});
    m_rawSegments[std::size_t(position)]["underline"] = underlined;
    m_isDirty = true;
    return true;
}

// Later segments move down one position, but their stored index values stay: deleting the middle
// of 0, 1, 2 leaves 0 and 2.
bool EditableSegmentsDocument::deleteSegment(qsizetype position)
{
    if (!isValidIndex(position))
        return false;
    m_segmentList.removeAt(position);
    m_rawSegments.erase(m_rawSegments.begin() + position);
    m_isDirty = true;
    return true;
}

// Appends at the end whatever the block's index says; a given index is kept even if another block
// has it.
bool EditableSegmentsDocument::insertSegment(const ordered_json &segment)
{
    if (!segment.is_object() || segment.empty())
        return false;
    ordered_json copy = segment;
    if (member(copy, "index").is_null())
        copy["index"] = resolveNextSegmentIndex();
    Segment record = Segment::fromJson(copy); // a refused block leaves the document unchanged
    m_rawSegments.push_back(std::move(copy));
    m_segmentList += std::move(record);
    m_isDirty = true;
    return true;
}

// One above the highest index, a block without one counting as 0: indexes 3 and 7 give 8. If all
// are negative, or the highest is the largest 64-bit value and adding one would overflow, the
// block count is used.
qint64 EditableSegmentsDocument::resolveNextSegmentIndex() const
{
    if (m_rawSegments.empty())
        return 0;
    qint64 highest = std::numeric_limits<qint64>::min();
    for (const ordered_json &segment : m_rawSegments)
        highest = std::max(highest, indexValue(segment).value_or(0));
    if (highest < 0 || highest == std::numeric_limits<qint64>::max())
        return qint64(m_rawSegments.size());
    return highest + 1;
}

// Keeps the shape the content came in: an object root keeps its other members and has "segments"
// replaced, and an array root stays a bare array.
QString EditableSegmentsDocument::toContentJson() const
{
    const ordered_json segments(m_rawSegments);
    if (m_root.is_object()) {
        ordered_json root = m_root;
        root["segments"] = segments;
        return json::compactText(root);
    }
    if (m_root.is_array())
        return json::compactText(segments);
    ordered_json root = ordered_json::object();
    root["segments"] = segments;
    return json::compactText(root);
}

// Reorders blocks without rewriting their index values or setting the dirty flag.
void EditableSegmentsDocument::sortByIndexIfPossible()
{
    if (m_rawSegments.empty())
        return;
    std::vector<qint64> indexes;
    for (const ordered_json &segment : m_rawSegments) {
        const std::optional<qint64> index = indexValue(segment);
        if (!index)
            return; // one block without an index: the order stays as it came
        indexes.push_back(*index);
    }
    std::vector<std::size_t> order(m_rawSegments.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts positions, not blocks, so that both lists can follow the same order: indexes 5, 2, 2
    // give positions 1, 2, 0. The stable sort keeps blocks with equal indexes in their incoming
    // order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return indexes[a] < indexes[b]; });
    std::vector<ordered_json> raw;
    QList<Segment> records;
    raw.reserve(order.size());
    records.reserve(qsizetype(order.size()));
    for (std::size_t from : order) {
        // Each position occurs once in the order, so no block is read after being moved.
        raw.push_back(std::move(m_rawSegments[from]));
        records += m_segmentList[qsizetype(from)];
    }
    m_rawSegments = std::move(raw);
    m_segmentList = std::move(records);
}
