#pragma once

#include <QList>

class QWidget;

// The article pieces of the gallery, drawn with fixture articles and pictures made on the spot.
namespace galleryArticles {

// Three article thumbnails in 16:9 frames: one from its cached copy, one from a picture shipped with the
// application, one without any picture (its placeholder); each over its caption, in this order.
QWidget *thumbnails(const QList<QWidget *> &captions);
// The reader's floating action bar at a reading percent: loaded, with the given marks; exporting disables share.
QWidget *actionBar(int percent, bool liked, bool saved, bool exporting);
// Opens the share sheet over the lower part of `host`, which is already on the picture's page.
void openShareSheet(QWidget *host);
// Runs until the pictures of the pieces on the page are in, so the page can be drawn.
void waitForPictures();

} // namespace galleryArticles
