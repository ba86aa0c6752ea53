#pragma once

#include <QList>

class QWidget;

// The book pieces of the gallery: covers, the download page's waiting view and in-book pictures, drawn with
// fixture books and pictures made on the spot, never from the network.
namespace galleryBooks {

enum class Waiting { Indeterminate, Progress, SessionError };

// Four covers over their captions: a local cover file, the placeholder, the download badge and the download
// overlay at 0.999 ("99%").
QWidget *covers(const QList<QWidget *> &captions);
// The download page's waiting view in one of its states.
QWidget *waitingView(Waiting state);
// Two in-book pictures: one scaled down into the reader's width, one in a display-size box.
QWidget *bookImages();
// Runs until the pictures of the pieces on the page are in.
void waitForPictures();

} // namespace galleryBooks
