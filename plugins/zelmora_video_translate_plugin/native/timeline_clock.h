#pragma once

#include "plugins/zelmora_video_translate_plugin/native/timeline.h"

#include <cstdint>
#include <vector>

// Maps source times onto the output times of a planned timeline. A time is found by a binary search over the
// pieces, so a timeline of thousands of pieces costs a few comparisons a frame and no filter expression at all.
class TimelineClock {
public:
    explicit TimelineClock(std::vector<TimelinePiece> pieces);

    // The output time of a source time, both in microseconds from the source's start: inside a piece its place
    // scaled to the piece's output length; before the first piece or past the last one, that piece's scale goes on.
    // Without pieces the time is unchanged.
    std::int64_t outputUs(std::int64_t sourceUs) const;
    // The output length of all pieces.
    std::int64_t lengthUs() const { return m_lengthUs; }

private:
    std::vector<TimelinePiece> m_pieces;
    std::vector<std::int64_t> m_outputStarts;
    std::int64_t m_lengthUs = 0;
};
