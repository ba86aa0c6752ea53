#pragma once

#include <QList>

class QWidget;

// The article pieces of the gallery, drawn with fixture articles and pictures made on the spot.
namespace galleryArticles {

// Three article thumbnails in 16:9 frames: one from its cached copy, one from a picture shipped with the
// application, one without any picture (its placeholder); each over its caption, in this order.
QWidget *thumbnails(const QList<QWidget *> &captions);
enum class Related { Loading, Cards, NoneFound, LoadFailed };
// The reader's related articles section in one of its states; the cards show a cached picture, a shipped one
// and the placeholder, a long title cut after four lines, and the meta line from category and type or tags.
QWidget *relatedSection(Related state, bool dark);
// The reader's floating action bar at a reading percent: loaded, with the given marks; exporting disables share.
QWidget *actionBar(int percent, bool liked, bool saved, bool exporting);
// Opens the share sheet over the lower part of `host`, which is already on the picture's page.
void openShareSheet(QWidget *host);
enum class Reader { Loading, Failed, Article, SummaryLiveBar, Editing, EditingActions };

// The article reader over fixture sources, built on the page (which provides the picture's settings) and run
// until its state settles: loading, its load failure, an article with its author chip and the bar still muted,
// an article of a picture only with the summary block and the live bar, and an administrator's editable list
// (an edited segment marked, one open in the field) and its action sheet.
QWidget *reader(Reader state, QWidget *page);
// The stories' special articles grid from fixture records, two of them with pictures.
QWidget *specialGrid(QWidget *page);
enum class Editor { Empty, Preview, ParseError };
// The article editor over fixture services: empty; with a title, a thumbnail, paragraphs and a book card in its
// preview; with content that does not parse.
QWidget *editor(Editor state, QWidget *page);
// The editor's content dialog, prefilled with tag markup, as it sits inside a window.
QWidget *editorContentDialog(QWidget *page);
// The editor's book picker with a few fixture books and a search typed in.
QWidget *editorBookPicker(QWidget *page, bool searched);
// Runs until the pictures of the pieces on the page are in, so the page can be drawn.
void waitForPictures();

} // namespace galleryArticles
