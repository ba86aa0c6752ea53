#pragma once

class QWidget;

// The media hub of the gallery over fixture courses, uploads and categories: no network.
namespace galleryMediaHub {

// ChipChosen: the guest's hub as a category chip is chosen, the chips' easing held half way.
enum class Hub { Administrator, Guest, Loading, Error, Empty, ChipChosen };

QWidget *hub(Hub state, QWidget *page);

} // namespace galleryMediaHub
