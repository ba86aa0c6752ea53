#pragma once

class QWidget;

// The bookshelf in the gallery: the screen over fixture books, jobs and states, never the network or the library.
namespace galleryBookshelf {

enum class State { Shelf, SlowLoading, OfflineEmpty };

// The screen in one of its states, settled: a job banner, the bulk card, chips and a card in each status for
// Shelf; the loading view with the slow-network hint and the report button; the offline empty view.
QWidget *screen(State state);
// The image-cache dialog, with figures or (for an empty statistics answer) dashes.
QWidget *cacheDialog(bool withStats);

} // namespace galleryBookshelf
