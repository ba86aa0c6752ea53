#pragma once

class QWidget;

// The gallery's pictures of the book exports: the options dialog, the reader's PDF button and fixture PDF pages.
namespace galleryBookExport {

// The dialog in the direction of the picture's script; `withError` after a confirm of a margin that is no number.
QWidget *optionsDialog(QWidget *page, bool withError);
QWidget *topBar(QWidget *page, bool exporting);
// The bar with the Word export or the page image busy.
QWidget *topBarBusy(QWidget *page, bool docx, bool pageImage);
// The first page of a fixture book's PDF, read back by QtPdf.
QWidget *pdfPage(QWidget *page, bool monochrome);

} // namespace galleryBookExport
