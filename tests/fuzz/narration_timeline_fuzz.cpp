// libFuzzer target for the narration timeline a book's download brings: any bytes read as a timeline never fail;
// every entry has a non-negative index equal to its original index and a position in the file's list; after
// preprocessing the entries are in start order with none running past the next one's start; a lookup answers
// -1 or a position in the list.
#include "app/services/read_aloud/narration_timeline.h"
#include "tests/fuzz/fuzz_support.h"

#include <cmath>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QList<NarrationTimelineEntry> timeline
        = NarrationTimeline::parse(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    for (const NarrationTimelineEntry &entry : timeline) {
        fuzz::check(entry.index >= 0 && entry.index == entry.originalIndex, "an entry's index is its own, >= 0");
        fuzz::check(entry.timelineIndex >= 0, "an entry's list position is not negative");
    }
    NarrationTimeline::preprocess(timeline);
    for (qsizetype i = 0; i + 1 < timeline.size(); ++i) {
        fuzz::check(!(timeline[i].startTime > timeline[i + 1].startTime), "entries are in start order");
        fuzz::check(!(timeline[i].endTime > timeline[i + 1].startTime), "an entry ends by the next one's start");
    }
    for (const double seconds : {-1.0, 0.0, 1.5, 60.0, 1e9}) {
        const int found = NarrationTimeline::findSegmentIndexByPosition(timeline, seconds);
        fuzz::check(found >= -1 && found < timeline.size(), "a lookup answers -1 or a list position");
    }
    NarrationTimeline::parseTimeValue(fuzz::text(data, size));
    return 0;
}
