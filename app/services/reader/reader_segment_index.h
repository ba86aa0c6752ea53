#pragma once

#include "app/models/segments/segment_model.h"

#include <QHash>
#include <QList>
#include <optional>

// Finds the segment of a recorded-narration timeline entry. The timeline numbers its entries one above the
// segment, sentence and part numbers of the document, so the keys here are those numbers plus one.
class ReaderSegmentIndex {
public:
    // Rebuilt from the segments in reading order; a number shared by several segments maps to the last of them.
    void rebuild(const QList<Segment> &segments);
    void clear() { m_positions.clear(); }
    std::optional<int> positionOf(qint64 timelineIndex) const;
    int size() const { return int(m_positions.size()); }

    // The segment position of a highlighted timeline entry, or -1: the map first, else a scan for a segment
    // numbered one below it or holding a part so numbered.
    static int findHighlightedSegmentPosition(
        const ReaderSegmentIndex &index, const QList<Segment> &segments, std::optional<qint64> highlightIndex);

private:
    QHash<qint64, int> m_positions;
};
