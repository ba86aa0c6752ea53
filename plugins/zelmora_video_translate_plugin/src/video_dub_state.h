#pragma once

#include "app/platform/players/video_player.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_timeline.h"

#include <QString>
#include <memory>
#include <optional>

// Where a dubbing job stands. Idle, Done and Error are settled: only there may a video be picked or a job started.
enum class VideoDubPhase { Idle, Preparing, Extracting, Uploading, Processing, Finalizing, Done, Error };

// What the dubbing screen shows of the picked video and its job: the controller owns it, its final assembly
// writes the result into it.
struct VideoDubState {
    std::optional<QString> videoPath;
    std::optional<QString> videoName;
    double durationSeconds = 0.0;
    VideoDubPhase phase = VideoDubPhase::Idle;
    double progress = 0.0;
    QString stage;
    std::optional<QString> error;
    std::optional<VideoDubTimeline> timeline;
    std::optional<QString> outputPath;
    std::shared_ptr<VideoPlayer> player;
    std::optional<QString> activeJobId;
    bool monitoringPaused = false;
    bool actionBusy = false;
    bool finalizationPending = false;
};
