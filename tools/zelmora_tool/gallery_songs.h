#pragma once

class QWidget;

// The songs tab of the gallery, drawn from fixture songs over the shipped catalogue without network or sound.
namespace gallerySongs {

enum class State {
    Playing, // a recommended song with its lyrics open
    PerformerTab,
    YearTab,
    StyleTab,
    SavedTab,
    Summary, // a narrowed filter with its chips
    Offline, // no internet, two saved songs
    Empty,
    OfflineEmpty,
    LoadMore,
};

QWidget *screen(State state);

// A change whose easing the gallery draws half done: the artwork growing as a song starts, the tab highlight moving
// from the genre tab to the year tab, a year pill being chosen.
enum class Change { ArtworkGrows, TabMoves, PillChosen };
// The state drawn before the change.
State before(Change change);
// Shows the state after the change on a screen made for before(change), its easings held half way.
void changeHalfway(QWidget *screen, Change change);

} // namespace gallerySongs
