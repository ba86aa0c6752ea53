#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What the read-aloud engine is speaking, for highlighting: the chunk of one segment and how far its clip has
// played. A value; the engine publishes a new one on every change.
struct ZelmoraTtsKaraokeState {
    int segmentPosition = 0;
    int chunkIndex = 0;
    int chunkCount = 0;
    QString chunkText;
    QStringList chunks;
    double progress = 0; // 0 to 1
    bool isSynthesizing = false;

    ZelmoraTtsKaraokeState copyWith(std::optional<double> newProgress, std::optional<bool> synthesizing) const
    {
        ZelmoraTtsKaraokeState next = *this;
        next.progress = newProgress.value_or(progress);
        next.isSynthesizing = synthesizing.value_or(isSynthesizing);
        return next;
    }

    bool operator==(const ZelmoraTtsKaraokeState &) const = default;
};
