#pragma once

class QWidget;

// The unified search screen of the gallery, searched over fixture data without any service.
namespace gallerySearch {

enum class State { Idle, Results, NoResults, Failure };

// The screen in the state, its search finished; the corpus warning shows in the idle state.
QWidget *screen(State state);

} // namespace gallerySearch
