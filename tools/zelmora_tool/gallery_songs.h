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

} // namespace gallerySongs
