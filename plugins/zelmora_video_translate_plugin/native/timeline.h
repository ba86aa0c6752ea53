#pragma once

#include "engine/encodable_value.h"

#include <cstdint>
#include <vector>

// One dubbed segment: the stretch of source video it translates and the span its dubbed speech occupies (ms).
struct TimelineSegment {
    std::int64_t sourceStartMs = 0;
    std::int64_t sourceEndMs = 0;
    std::int64_t outputStartMs = 0;
    std::int64_t outputEndMs = 0;
};

// A stretch of the source and the length it takes in the output, in microseconds.
struct TimelinePiece {
    std::int64_t sourceStartUs = 0;
    std::int64_t sourceEndUs = 0;
    std::int64_t outputLengthUs = 0;
};

// The "timeline" argument: a list of maps with the four keys. Anything else gives no segments; an item that is no
// map empties the timeline, and an item missing a key or holding a non-number there is dropped.
std::vector<TimelineSegment> parseTimeline(const EncodableValue &value);

// Lays the segments over a video of durationUs: the gaps between them at normal speed, each segment's source
// stretched or squeezed to its dubbed length, the rest of the video after the last one. The pieces cover the
// source from 0 to its end, in order.
std::vector<TimelinePiece> planTimeline(std::vector<TimelineSegment> segments, std::int64_t durationUs);
