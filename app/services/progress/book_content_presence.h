#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

// Whether a book's content is on the device: "segments/book_segments.json" in the book's folder under "books" of
// the application-support folder, or failing that the older "<id>.json" directly in "books". False on any
// failure, for an identifier that could not name a folder, and when the support folder is unknown. The continue-
// reading service's default test until the book service answers it.
QCoro::Task<bool> isBookContentOnDevice(QString bookId);
