#pragma once

#include <memory>

class QWidget;
class ReaderEditingState;

namespace galleryReader {

// The reader screen with a short fixture book loaded from a scratch folder: its top bar and the opening
// paragraphs of "Абай жолы". Nothing is fetched: the folder holds the content and every report goes nowhere.
// Made inside `page`, so that it draws in the page's script. A content tap first hides the top bar.
QWidget *loadedReader(QWidget *page, bool controlsHidden = false);

// The reader on a fixture book with a title, chapters, a picture, a table, an underlined, an edited and a
// searched-for paragraph, in scroll mode or as a book of pages (the first two bookmarked). Made inside `page`;
// once placed there, showFixtureBook shows the page off screen, loads the book and lays it out, in page mode on
// the 0-based page given.
// `editing` gives it the editing tools (none: a reader without them).
QWidget *fixtureBookReader(QWidget *page, bool pageMode, std::shared_ptr<ReaderEditingState> editing = {});
void showFixtureBook(QWidget *page, QWidget *reader, int pageIndex = -1);

// Each piece is made inside `page`, so that it draws in the page's script.
// The reader's glass top bar alone, in scroll or page mode, with one panel button lit when `panelOpen`.
QWidget *topBar(QWidget *page, bool pageMode, bool panelOpen);
// The page dock on page `page` (0-based) of `pages`.
QWidget *pageDock(QWidget *page, int shown, int pages);
// The contents panel of a book with chapters and subheadings (one blank), or of one without.
QWidget *contentsPanel(QWidget *page, bool filled);
// The bookmarks panel with three bookmarks (one with a long note), or with none.
QWidget *bookmarksPanel(QWidget *page, bool filled);
// The fixture book's reader with its contents or bookmarks panel open over it.
void openPanel(QWidget *reader, bool contents);
// The reader's search panel over the fixture book, made inside `page`: empty, or after a search for "абай"
// with its second result opened.
QWidget *searchPanel(QWidget *page, bool filled);

// The four painters of page mode alone, side by side: the book frame, the paper grain, the ribbon and the
// corner cue, each left to right and right to left.
QWidget *bookPainters(bool dark);

} // namespace galleryReader
