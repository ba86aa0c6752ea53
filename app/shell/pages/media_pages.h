#pragma once

#include "app/controllers/media/audio_watch_controller.h"
#include "app/controllers/media/media_hub_controller.h"
#include "app/controllers/media/video_watch_controller.h"

class AppServices;
class AudioWatchScreen;
class Clock;
class MediaHubScreen;
class VideoWatchScreen;
struct MediaHubOpening;

// The media pages, made from the owner: the media hub and the players of an uploaded audio item and of an uploaded
// video. A page borrows the owner's user service and progress store; the clients it owns (the hub's course, upload
// and region clients, a player's region check and stream probes) end with the last answer that holds them.
namespace mediaPages {

MediaHubController::Dependencies mediaHubDependencies(AppServices &owner, Clock &clock);
// Beside the owner's services, the process's stream relay and a probe per load over its own client chain.
AudioWatchController::Dependencies audioWatchDependencies(AppServices &owner, Clock &clock);
// Beside the owner's services, the process's stream relay, the desktop web view and a plain client for the
// preflight.
VideoWatchController::Dependencies videoWatchDependencies(AppServices &owner, Clock &clock);

MediaHubScreen *makeMediaHub(AppServices &owner, Clock &clock, MediaHubOpening opening);
AudioWatchScreen *makeAudioWatch(AppServices &owner, Clock &clock, AudioWatchOpening opening);
// Its linked article opens through the window's destinations.
VideoWatchScreen *makeVideoWatch(AppServices &owner, Clock &clock, VideoWatchOpening opening);

} // namespace mediaPages
