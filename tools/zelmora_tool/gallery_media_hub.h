#pragma once

class QWidget;

// The media hub of the gallery over fixture courses, uploads and categories: no network.
namespace galleryMediaHub {

enum class Hub { Administrator, Guest, Loading, Error, Empty };

QWidget *hub(Hub state, QWidget *page);

} // namespace galleryMediaHub
