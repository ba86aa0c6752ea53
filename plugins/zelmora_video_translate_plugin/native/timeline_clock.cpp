#include "plugins/zelmora_video_translate_plugin/native/timeline_clock.h"

#include <algorithm>

TimelineClock::TimelineClock(std::vector<TimelinePiece> pieces)
    : m_pieces(std::move(pieces))
{
    m_outputStarts.reserve(m_pieces.size());
    for (const TimelinePiece &piece : m_pieces) {
        m_outputStarts.push_back(m_lengthUs);
        m_lengthUs += piece.outputLengthUs;
    }
}

std::int64_t TimelineClock::outputUs(std::int64_t sourceUs) const
{
    if (m_pieces.empty())
        return sourceUs;
    // The first piece that ends after the time, else the last one.
    const auto found = std::upper_bound(m_pieces.begin(), m_pieces.end(), sourceUs,
        [](std::int64_t time, const TimelinePiece &piece) { return time < piece.sourceEndUs; });
    const std::size_t index = found == m_pieces.end() ? m_pieces.size() - 1 : std::size_t(found - m_pieces.begin());
    const TimelinePiece &piece = m_pieces[index];
    const std::int64_t span = piece.sourceEndUs - piece.sourceStartUs;
    if (span <= 0)
        return m_outputStarts[index];
    // 128 bits: an hour's offset times an hour's length does not fit in 64.
    const __int128 scaled = __int128(sourceUs - piece.sourceStartUs) * piece.outputLengthUs;
    return m_outputStarts[index] + std::int64_t(scaled / span);
}
