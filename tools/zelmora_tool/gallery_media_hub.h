#pragma once

class QWidget;

// The media hub of the gallery over fixture courses, uploads and categories: no network.
namespace galleryMediaHub {

// ChipChosen: the guest's hub, on which chooseChipHalfway then chooses a category chip.
enum class Hub { Administrator, Guest, Loading, Error, Empty, ChipChosen };

QWidget *hub(Hub state, QWidget *page);
// Chooses the second category chip on a hub in its page, the chips' easing held half way.
void chooseChipHalfway(QWidget *hub);

} // namespace galleryMediaHub
