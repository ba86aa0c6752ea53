/*
 * Derives new reader states from old ones by applying a set of optional changes to a copy, and
 * tells whether a phase counts as an active session. Replacements come first and the clear flags
 * last, so a flag wins over a value given in the same call.
 */
#include "app/models/read_aloud/zelmora_tts_reader_state.h"

namespace {

template<typename T>
void replace(T &field, const std::optional<T> &value)
{
    if (value)
        field = *value;
}

// This overload serves fields that are themselves optional. An empty change means "keep", so it
// cannot empty such a field; the clear flags exist for that.
template<typename T>
void replace(std::optional<T> &field, const std::optional<T> &value)
{
    if (value)
        field = value;
}

} // namespace

ZelmoraTtsReaderState ZelmoraTtsReaderState::copyWith(const Changes &changes) const
{
    ZelmoraTtsReaderState next = *this;
    replace(next.phase, changes.phase);
    replace(next.downloadProgress, changes.downloadProgress);
    replace(next.statusMessage, changes.statusMessage);
    replace(next.errorMessage, changes.errorMessage);
    replace(next.authRequired, changes.authRequired);
    replace(next.activeSegmentPosition, changes.activeSegmentPosition);
    replace(next.activeHighlightIndex, changes.activeHighlightIndex);
    replace(next.activeChunkIndex, changes.activeChunkIndex);
    replace(next.totalChunksInSegment, changes.totalChunksInSegment);
    replace(next.activeChunkText, changes.activeChunkText);
    replace(next.currentEntryIndex, changes.currentEntryIndex);
    replace(next.totalEntries, changes.totalEntries);
    replace(next.speakers, changes.speakers);
    replace(next.selectedVoiceIndex, changes.selectedVoiceIndex);
    replace(next.speed, changes.speed);
    replace(next.prefetchSegmentLimit, changes.prefetchSegmentLimit);
    replace(next.bufferedSegmentsCount, changes.bufferedSegmentsCount);
    replace(next.completedNaturally, changes.completedNaturally);
    if (changes.clearStatus)
        next.statusMessage.reset();
    if (changes.clearError)
        next.errorMessage.reset();
    // Segment, highlight and chunk text become absent, while the two chunk counters return to 0.
    // The entry index and the entry total are left alone.
    if (changes.clearActiveSegment) {
        next.activeSegmentPosition.reset();
        next.activeHighlightIndex.reset();
        next.activeChunkText.reset();
        next.activeChunkIndex = 0;
        next.totalChunksInSegment = 0;
    }
    return next;
}

// A paused session is still active, and so is one that is downloading or preparing; an error ends
// it just as idle does.
bool ZelmoraTtsReaderState::isActive() const
{
    switch (phase) {
    case ZelmoraTtsPlaybackPhase::downloadingModel:
    case ZelmoraTtsPlaybackPhase::preparingEngine:
    case ZelmoraTtsPlaybackPhase::synthesizing:
    case ZelmoraTtsPlaybackPhase::playing:
    case ZelmoraTtsPlaybackPhase::paused:
        return true;
    case ZelmoraTtsPlaybackPhase::idle:
    case ZelmoraTtsPlaybackPhase::error:
        return false;
    }
    // Reached only for a value outside the enum, which counts as inactive.
    return false;
}
