#pragma once

#include "app/models/books/book_model.h"

#include <qcoro/qcorotask.h>

class Clock;
class QWidget;

// Opens the reader for the book on the navigator that holds `context`, over the process's services; completes
// when the reader has been closed. The bookshelf, the download page and the home shelves open books through it.
QCoro::Task<> openWordViewer(QWidget *context, Clock &clock, BookModel book);
