#pragma once

#include "app/models/read_aloud/zelmora_tts_book_segment.h"

#include <QString>
#include <chrono>
#include <optional>

// The book reader's rules of pace: how many segments to synthesise ahead, and how long to pause after a clip.
namespace ZelmoraTtsReadingRules {

int computePrefetchSegmentLimit(
    int availableMemoryMb, int processorCores, std::optional<double> synthesisRatio, int totalMemoryMb);
std::chrono::milliseconds computePauseDuration(const ZelmoraTtsBookSegment &segment, bool isLastInSegment,
    const std::optional<ZelmoraTtsBookSegment> &next, const QString &text, double speed);

} // namespace ZelmoraTtsReadingRules
