#pragma once

#include "app/models/segments/segment_model.h"
#include "app/utils/async/clock_timer.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class BookPagination;
class Clock;
class KvStore;
class ReadingPlaceController;

// The reader's switch between scroll and page mode: stores the choice (for every book, then for this one), carries
// the place from scroll offsets to a page and back (the spoken segment first while read-aloud runs), and places
// the list after leaving page mode once it is laid out.
class ReaderModeSwitch {
public:
    // The read-aloud steps of the switch, given by the read-aloud layer; each gets the spoken position.
    struct ReadAloud {
        // After the frame that follows entering page mode, with pages: turn to the page being read (no curl).
        // Without it the reader moves to the segment's page.
        std::function<void(int position)> followInPageMode;
        // On leaving page mode: place the list at the spoken segment once it is laid out, holding scroll tracking
        // off meanwhile. Without it the reader does so itself, trying on up to 6 frames.
        std::function<void(int position)> syncScrollInScrollMode;
    };

    struct Dependencies {
        Clock &clock;
        std::shared_ptr<KvStore> store;
        ReadingPlaceController &place;
        BookPagination &pagination;
        std::function<const QList<Segment> &()> segments;
        std::function<bool()> disposed;
        // The spoken segment while read-aloud runs; none otherwise.
        std::function<std::optional<int>()> spokenWhileReading;
        // The place is saved; the dock's slider lets go; the screen shows the state again.
        std::function<void()> save;
        std::function<void()> releaseSlider;
        std::function<void()> changed;
    };

    explicit ReaderModeSwitch(Dependencies dependencies);

    void setBookPageTurnMode(bool pageMode);
    void setReadAloud(ReadAloud hooks) { m_readAloud = std::move(hooks); }
    void cancel() { m_timer.cancel(); }

private:
    void syncScrollFromBookPageApproximate(int retries = 5);
    void syncScrollToTtsSegmentAfterModeSwitch(int position, int retries = 6);

    Dependencies m_deps;
    ClockTimer m_timer;
    ReadAloud m_readAloud;
};
