#pragma once

#include "app/models/segments/segment_model.h"

#include <QList>
#include <QString>
#include <optional>

// The outcome of reading content: the segments and the content's JSON text, or a message for the author.
struct SegmentParseResult {
    QList<Segment> segments; // empty on failure
    std::optional<QString> error; // set only on failure
    std::optional<QString> normalizedJson; // set only on success
};

// Reads content as an editor pastes it or a server returns it: a segments document (bare list, object with
// "segments", an envelope, or JSON encoded once more as a JSON string), tag markup, or a bare HTML fragment.
// For JSON the normalised text is the input itself; markup and HTML are encoded as {"segments": [...]}.
// Never throws.
SegmentParseResult parseSegmentsFromJson(const QString &text);
