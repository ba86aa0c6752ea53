/*
 * Translates narration timeline numbers into segment positions. rebuild fills a hash from the
 * numbers of segments, sentences and parts, and findHighlightedSegmentPosition asks that hash
 * before it scans the list. The stored positions hold for the list last given to rebuild, so it
 * must run again after segments are added, removed or moved.
 */
#include "app/services/reader/reader_segment_index.h"

namespace {

// Visits each part's "index" that is a JSON integer; parts that are not objects, and indexes that
// are missing, fractional or text, are passed over. Negative numbers do reach the visitor, so
// rebuild filters them itself.
template<typename Visit>
void forEachPartIndex(const Segment &segment, Visit visit)
{
    const std::optional<ordered_json> &parts = segment.parts();
    if (!parts || !parts->is_array())
        return;
    for (const ordered_json &part : *parts) {
        if (!part.is_object())
            continue;
        const auto found = part.find("index");
        if (found != part.end() && found->is_number_integer())
            visit(found->get<qint64>());
    }
}

} // namespace

void ReaderSegmentIndex::rebuild(const QList<Segment> &segments)
{
    m_positions.clear();
    for (int position = 0; position < segments.size(); ++position) {
        const Segment &segment = segments[position];
        // A segment numbered 10 at position 4 is stored as 11 to 4. Insert overwrites, which is
        // why the last holder of a number wins.
        if (segment.index() >= 0)
            m_positions.insert(segment.index() + 1, position);
        if (const std::optional<QList<Sentence>> &sentences = segment.sentences()) {
            for (const Sentence &sentence : *sentences) {
                if (sentence.index >= 0)
                    m_positions.insert(sentence.index + 1, position);
            }
        }
        forEachPartIndex(segment, [&](qint64 index) {
            if (index >= 0)
                m_positions.insert(index + 1, position);
        });
    }
}

std::optional<int> ReaderSegmentIndex::positionOf(qint64 timelineIndex) const
{
    const auto found = m_positions.constFind(timelineIndex);
    if (found == m_positions.cend())
        return std::nullopt;
    return *found;
}

int ReaderSegmentIndex::findHighlightedSegmentPosition(
    const ReaderSegmentIndex &index, const QList<Segment> &segments, std::optional<qint64> highlightIndex)
{
    if (!highlightIndex)
        return -1;
    // The position is returned as stored, without a check against the list, so the index must have
    // been built from these same segments.
    if (const std::optional<int> position = index.positionOf(*highlightIndex))
        return *position;
    // Serves an index that is empty or lacks the number. Unlike the map, the scan returns the
    // first match, and it does not look at sentences.
    for (int position = 0; position < segments.size(); ++position) {
        const Segment &segment = segments[position];
        if (segment.index() + 1 == *highlightIndex)
            return position;
        bool holdsPart = false;
        forEachPartIndex(segment, [&](qint64 part) { holdsPart = holdsPart || part == *highlightIndex - 1; });
        if (holdsPart)
            return position;
    }
    return -1;
}
