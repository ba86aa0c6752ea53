#pragma once

#include "app/services/read_aloud/zelmora_tts_engine_info.h"

#include <optional>

struct ZelmoraTtsSynthesizedClip;

// How hard the book reader may drive the synthesiser on this device: the measured synthesis ratio (seconds of
// work per second of sound), the NFE each clip is made with, and how many segments are synthesised ahead.
class ZelmoraTtsSynthesisPace {
public:
    explicit ZelmoraTtsSynthesisPace(int processorCount);

    // A newly prepared engine: its machine figures count from now on and the NFE cap starts afresh. The measured
    // ratio is kept.
    void engineReady(const ZelmoraTtsEngineInfo &info);
    // Folds a clip's synthesis time into the ratio, and recomputes the limit.
    void record(const ZelmoraTtsSynthesizedClip &clip);
    int recomputePrefetchLimit();
    int prefetchLimit() const { return m_prefetchLimit; }
    // The NFE for the next clip: lowered on a slow device, never raised again until the next engine.
    int nfeForNextClip();
    std::optional<double> synthesisRatio() const { return m_synthesisRatio; }

private:
    int m_processorCount;
    std::optional<ZelmoraTtsEngineInfo> m_engine;
    std::optional<double> m_synthesisRatio;
    std::optional<int> m_nfeCap;
    int m_prefetchLimit = 2;
};
