#pragma once

class QWidget;

// The AI hub's book translation sheet for the gallery, drawn from fixture state without any service.
namespace galleryAiBooks {

// Empty: signed in, the built-in topics and nothing else. Jobs: results with a chosen book, both job sections and
// an error. SignedOut: the closed mode's banner.
enum class Look { Empty, Jobs, SignedOut };
QWidget *bookTranslation(Look look);

} // namespace galleryAiBooks
