/*
 * Turns the timeline argument into segments, and those into pieces that tile a video of known
 * length. parseTimeline only checks shape and number types; planTimeline then throws out empty or
 * backward spans, sorts, and walks a cursor through the source so that pieces neither overlap nor
 * leave gaps.
 */
#include "plugins/zelmora_video_translate_plugin/native/timeline.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {
// An integer, or another number cut toward zero; none for anything else (and numbers no int64 holds).
std::optional<std::int64_t> milliseconds(const EncodableValue &value)
{
    if (const auto *integer = value.getIf<std::int64_t>())
        return *integer;
    if (const auto *number = value.getIf<double>()) {
        const double cut = std::trunc(*number);
        // Shuts out NaN and infinities, and stays just inside the int64 range of about 9.22e18
        // either way, beyond which the cast is undefined.
        if (std::isfinite(cut) && cut >= -9.2e18 && cut <= 9.2e18)
            return static_cast<std::int64_t>(cut);
    }
    return std::nullopt;
}

// An empty map passes, so it costs just its own item and not the whole timeline.
bool hasTextKeys(const EncodableMap &map)
{
    return std::all_of(
        map.begin(), map.end(), [](const auto &entry) { return entry.first.template holds<std::string>(); });
}
} // namespace

std::vector<TimelineSegment> parseTimeline(const EncodableValue &value)
{
    const auto *list = value.getIf<EncodableList>();
    if (!list)
        return {};
    std::vector<TimelineSegment> segments;
    for (const EncodableValue &item : *list) {
        const auto *map = item.getIf<EncodableMap>();
        if (!map || !hasTextKeys(*map))
            return {};
        const auto sourceStart = milliseconds(item["sourceStartMs"]);
        const auto sourceEnd = milliseconds(item["sourceEndMs"]);
        const auto outputStart = milliseconds(item["outputStartMs"]);
        const auto outputEnd = milliseconds(item["outputEndMs"]);
        if (sourceStart && sourceEnd && outputStart && outputEnd)
            segments.push_back({*sourceStart, *sourceEnd, *outputStart, *outputEnd});
    }
    return segments;
}

// Of the output times only the difference counts. For a 10 s video, a segment from 2000 to 4000 ms
// dubbed in 3000 ms gives the pieces 0 to 2 s, 2 to 4 s lasting 3 s, and 4 to 10 s, which is 11 s
// in all.
std::vector<TimelinePiece> planTimeline(std::vector<TimelineSegment> segments, std::int64_t durationUs)
{
    std::erase_if(segments, [](const TimelineSegment &segment) {
        return !(segment.sourceStartMs < segment.sourceEndMs && segment.outputStartMs < segment.outputEndMs);
    });
    // Stable, so segments with the same start keep their listed order.
    std::stable_sort(segments.begin(), segments.end(),
        [](const TimelineSegment &a, const TimelineSegment &b) { return a.sourceStartMs < b.sourceStartMs; });
    // Milliseconds past what the video can hold are clamped before scaling, so nothing overflows.
    const auto us
        = [durationUs](std::int64_t ms) { return std::clamp<std::int64_t>(ms, -1, durationUs / 1000 + 1) * 1000; };
    std::vector<TimelinePiece> pieces;
    std::int64_t cursor = 0;
    for (const TimelineSegment &segment : segments) {
        // An overlap goes to the earlier segment: after one ending at 4 s, a segment from 3 to 5 s
        // starts at 4 s, yet keeps its full dubbed length.
        const std::int64_t start = std::max(cursor, std::min(us(segment.sourceStartMs), durationUs));
        const std::int64_t end = std::max(start, std::min(us(segment.sourceEndMs), durationUs));
        if (start > cursor)
            pieces.push_back({cursor, start, start - cursor});
        if (end > start) {
            const std::int64_t targetMs = segment.outputEndMs - segment.outputStartMs;
            // A length past a day is no dub; it is held there rather than overflowing.
            const std::int64_t target = std::min<std::int64_t>(targetMs, 86'400'000) * 1000;
            pieces.push_back({start, end, target});
        }
        cursor = end;
    }
    if (durationUs > cursor)
        pieces.push_back({cursor, durationUs, durationUs - cursor});
    return pieces;
}
