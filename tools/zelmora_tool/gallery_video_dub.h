#pragma once

#include <functional>

class QString;
class QWidget;

// The dubbing screen of the gallery, driven through its controller by a server and media tools that answer on
// the spot: nothing is sent and no ffmpeg runs.
namespace galleryVideoDub {

enum class DubState {
    Picked, // idle with a picked video
    ServerFailed, // the server check failed
    Starting, // the start sequence at 0 %
    Processing, // a followed job with the segment counter
    Paused, // a restored job whose monitoring is paused
    PendingAssembly, // a finished job whose assembly failed
    Assembling, // the final assembly under way: its controls disabled, its progress shown
    Done, // the result with its player and the timeline
};

// localize: the page's script; zaze: whether the page shows Zaze.
QWidget *screen(DubState state, std::function<QString(QString)> localize, std::function<bool()> zaze);

} // namespace galleryVideoDub
