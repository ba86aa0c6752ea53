/*
 * Turns measured synthesis times into two settings: how far ahead to synthesise and which NFE to
 * use. record feeds a smoothed ratio that both settings read, and engineReady replaces the machine
 * figures behind them. Until an engine is known, the processor count and fixed defaults stand in.
 */
#include "app/services/read_aloud/zelmora_tts_synthesis_pace.h"

#include "app/services/read_aloud/zelmora_tts_reading_rules.h"
#include "app/services/read_aloud/zelmora_tts_synthesized_clip.h"

#include <cmath>

ZelmoraTtsSynthesisPace::ZelmoraTtsSynthesisPace(int processorCount)
    : m_processorCount(processorCount)
{
}

void ZelmoraTtsSynthesisPace::engineReady(const ZelmoraTtsEngineInfo &info)
{
    m_engine = info;
    m_nfeCap.reset();
    recomputePrefetchLimit();
}

void ZelmoraTtsSynthesisPace::record(const ZelmoraTtsSynthesizedClip &clip)
{
    // Very short clips would give a ratio dominated by fixed costs. A NaN passes this test and is
    // caught by the isfinite check below.
    if (clip.audioSeconds <= 0.05 || clip.synthesisSeconds <= 0)
        return;
    const double ratio = clip.synthesisSeconds / clip.audioSeconds;
    if (!std::isfinite(ratio) || ratio <= 0)
        return;
    // Recent clips weigh 40%: an old ratio of 1.0 and a clip with 2.0 give 1.4. The first clip
    // sets the ratio outright.
    m_synthesisRatio = m_synthesisRatio ? *m_synthesisRatio * 0.6 + ratio * 0.4 : ratio;
    recomputePrefetchLimit();
}

int ZelmoraTtsSynthesisPace::recomputePrefetchLimit()
{
    const int cores = m_engine ? m_engine->cpuCores : m_processorCount;
    const int total = m_engine ? m_engine->totalMemoryMb : 0;
    const int available = m_engine ? m_engine->availableMemoryMb : 0;
    m_prefetchLimit = ZelmoraTtsReadingRules::computePrefetchSegmentLimit(available, cores, m_synthesisRatio, total);
    return m_prefetchLimit;
}

int ZelmoraTtsSynthesisPace::nfeForNextClip()
{
    int nfe = m_engine ? m_engine->defaultNfe : 10;
    if (m_synthesisRatio) {
        if (*m_synthesisRatio > 1.25 && nfe > 6)
            nfe = 6;
        else if (*m_synthesisRatio > 0.9 && nfe > 8)
            nfe = 8;
    }
    if (m_nfeCap && *m_nfeCap < nfe)
        nfe = *m_nfeCap;
    // Asking also lowers the cap: after 8 at a ratio of 1.0, a later ratio of 0.5 still gives 8,
    // not 10.
    m_nfeCap = nfe;
    return nfe;
}
