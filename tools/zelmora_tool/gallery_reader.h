#pragma once

class QWidget;

namespace galleryReader {

// The reader screen with a short fixture book loaded from a scratch folder: its top bar and the opening
// paragraphs of "Абай жолы". Nothing is fetched: the folder holds the content and every report goes nowhere.
// Made inside `page`, so that it draws in the page's script. A content tap first hides the top bar.
QWidget *loadedReader(QWidget *page, bool controlsHidden = false);

} // namespace galleryReader
