#pragma once

#include "app/platform/players/video_player.h"

#include <QString>

class BookCoverSource;
class Clock;
class PictureSourceLoader;

// What the content media views fetch and play through; each left empty is the process's own, but for the clock,
// which the page that shows the views gives. Tests and the tool's pictures pass theirs.
struct SegmentMediaServices {
    PictureSourceLoader *pictures = nullptr;
    BookCoverSource *covers = nullptr;
    Clock *clock = nullptr;
    VideoPlayerFactory videoPlayers {};
    // The origin relative media paths are put on; empty: the installed site origin.
    QString siteOrigin {};
    // The screen height that limits pictures; 0: the height of the screen the view is on.
    qreal screenHeight = 0;

    PictureSourceLoader &pictureLoader() const;
    // The given clock; a view made with none is a wiring fault, and stops the program.
    Clock &givenClock() const;
    VideoPlayerFactory videoPlayerFactory() const;
    QString siteOriginUrl() const;
};
