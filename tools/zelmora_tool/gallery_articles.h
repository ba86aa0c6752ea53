#pragma once

#include <QList>

class QWidget;

// The article pieces of the gallery, drawn with fixture articles and pictures made on the spot.
namespace galleryArticles {

// Three article thumbnails in 16:9 frames: one from its cached copy, one from a picture shipped with the
// application, one without any picture (its placeholder); each over its caption, in this order.
QWidget *thumbnails(const QList<QWidget *> &captions);
enum class Reader { Loading, Failed, Article, SummaryLiveBar };

// The article reader over fixture sources, built on the page (which provides the picture's settings) and run
// until its state settles: loading, its load failure, an article with its author chip and the bar still muted,
// and an article of a picture only with the summary block and the live bar.
QWidget *reader(Reader state, QWidget *page);
// The stories' special articles grid from fixture records, two of them with pictures.
QWidget *specialGrid(QWidget *page);
// Runs until the pictures of the pieces on the page are in, so the page can be drawn.
void waitForPictures();

} // namespace galleryArticles
