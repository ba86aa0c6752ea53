#pragma once

class QWidget;

// The author circles section of the gallery, over fixture circles without any service.
namespace galleryAuthors {

enum class State { Loading, Circles };

// The section in the state, made under the page so its texts find the picture's script before it is drawn; the
// circles card has twelve authors, some with works, none with a portrait.
QWidget *section(State state, QWidget *page);

} // namespace galleryAuthors
