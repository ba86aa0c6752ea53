#pragma once

#include <QtGlobal>

// Counts over the newest progress entries: those in progress (1 % to 89 %, not completed) and the completed ones,
// each split into video and audio.
struct MediaProgressSummary {
    qint64 inProgressCount = 0;
    qint64 completedCount = 0;
    qint64 inProgressVideoCount = 0;
    qint64 inProgressAudioCount = 0;
    qint64 completedVideoCount = 0;
    qint64 completedAudioCount = 0;

    bool operator==(const MediaProgressSummary &) const = default;
};
