#pragma once

#include "app/models/read_aloud/zelmora_tts_playback_phase.h"

#include <QString>
#include <QStringList>
#include <optional>

// What the read-aloud engine shows: its phase, its messages, the segment and chunk being read, the voices and the
// speed. A value; every change makes a new one.
struct ZelmoraTtsReaderState {
    ZelmoraTtsPlaybackPhase phase = ZelmoraTtsPlaybackPhase::idle;
    double downloadProgress = 0.0;
    std::optional<QString> statusMessage;
    std::optional<QString> errorMessage;
    bool authRequired = false;
    std::optional<int> activeSegmentPosition;
    std::optional<int> activeHighlightIndex;
    int activeChunkIndex = 0;
    int totalChunksInSegment = 0;
    std::optional<QString> activeChunkText;
    int currentEntryIndex = 0;
    int totalEntries = 0;
    QStringList speakers;
    int selectedVoiceIndex = 0;
    double speed = 1.0;
    int prefetchSegmentLimit = 2;
    int bufferedSegmentsCount = 0;
    bool completedNaturally = false;

    // The fields to replace; an absent one keeps its value. The clear flags win over values given with them.
    struct Changes {
        std::optional<ZelmoraTtsPlaybackPhase> phase {};
        std::optional<double> downloadProgress {};
        std::optional<QString> statusMessage {};
        std::optional<QString> errorMessage {};
        std::optional<bool> authRequired {};
        std::optional<int> activeSegmentPosition {};
        std::optional<int> activeHighlightIndex {};
        std::optional<int> activeChunkIndex {};
        std::optional<int> totalChunksInSegment {};
        std::optional<QString> activeChunkText {};
        std::optional<int> currentEntryIndex {};
        std::optional<int> totalEntries {};
        std::optional<QStringList> speakers {};
        std::optional<int> selectedVoiceIndex {};
        std::optional<double> speed {};
        std::optional<int> prefetchSegmentLimit {};
        std::optional<int> bufferedSegmentsCount {};
        std::optional<bool> completedNaturally {};
        bool clearStatus = false;
        bool clearError = false;
        // Drops the active segment, its highlight and chunk text, and zeroes the chunk index and count.
        bool clearActiveSegment = false;
    };

    ZelmoraTtsReaderState copyWith(const Changes &changes) const;
    // True while the phase is downloadingModel, preparingEngine, synthesizing, playing or paused.
    bool isActive() const;

    bool operator==(const ZelmoraTtsReaderState &) const = default;
};
