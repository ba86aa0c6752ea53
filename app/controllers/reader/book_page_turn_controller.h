#pragma once

class PageTurnEngine;

// Lets the reader screen turn pages from keys and read-aloud playback through the live page-turn view. The view
// attaches its engine when it is made and detaches it when it goes; without one every request answers false.
class BookPageTurnController {
public:
    // True when a turn started or the page changed at once.
    bool nextPage();
    bool previousPage();
    bool canTurnNext() const;
    bool canTurnPrevious() const;
    bool isTurning() const;

    void attach(PageTurnEngine *engine);
    // Clears the link only while it still points at this engine: a newer view may have attached meanwhile.
    void detach(const PageTurnEngine *engine);
    bool isAttached() const { return m_engine != nullptr; }

private:
    PageTurnEngine *m_engine = nullptr;
};
