#pragma once

#include "app/models/segments/segment_model.h"

class Clock;

#include "app/utils/json/json.h"

#include <QList>
#include <QString>
#include <vector>

// Article content being read and edited. It recovers the best list of segments from whatever the server
// holds (a segments document, fenced, JSON inside JSON, an envelope, an older title/summary/body layout or
// plain text), keeps each segment object as it came so that members it does not read survive, applies
// edits to the objects and their records together, and writes the content back in the shape it came in.
// Blocks are addressed by position in the list, not by their "index".
class EditableSegmentsDocument {
public:
    // Never fails on the shape of the text (anything unusable becomes one paragraph holding it); throws
    // SegmentFormatError when a segment object found in the content is refused by Segment::fromJson.
    // The clock (never null) stamps edits; it must outlive the document.
    static EditableSegmentsDocument fromContentJson(const QString &contentJson, const Clock *clock);

    // A copy of the records, in document order.
    QList<Segment> segments() const { return m_segmentList; }
    const ordered_json &root() const { return m_root; }
    const std::vector<ordered_json> &rawSegments() const { return m_rawSegments; }
    // Set by every successful edit and never cleared: a saved document is rebuilt from the saved text.
    bool isDirty() const { return m_isDirty; }

    // The block's text for previews, narration and the editing field.
    static QString plainTextOf(const Segment &segment);

    // Each returns false and changes nothing for a position outside the list.
    bool replaceText(qsizetype position, const QString &newText, const QString &editor);
    bool toggleUnderline(qsizetype position);
    bool deleteSegment(qsizetype position);
    // Appends a copy of the object, given the next index when it has none. False for an empty object;
    // throws SegmentFormatError, leaving the document unchanged, when the block is refused.
    bool insertSegment(const ordered_json &segment);
    qint64 resolveNextSegmentIndex() const;

    // Compact JSON: the root object with "segments" replaced (other members kept in their order), a bare list
    // when the root was a list, else {"segments": [...]}.
    QString toContentJson() const;

private:
    EditableSegmentsDocument(ordered_json root, std::vector<ordered_json> rawSegments, const Clock *clock);

    bool isValidIndex(qsizetype position) const;
    void sortByIndexIfPossible();

    ordered_json m_root;
    std::vector<ordered_json> m_rawSegments;
    QList<Segment> m_segmentList;
    bool m_isDirty = false;
    const Clock *m_clock;
};
