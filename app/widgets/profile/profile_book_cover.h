#pragma once

#include "app/models/books/book_model.h"

class QWidget;

// The plain painted cover a profile book card shows when it is given no thumbnail maker.
QWidget *profileBookCover(const BookModel &book, QSize size);
