#pragma once

#include "app/models/books/book_model.h"

class QWidget;

// The cover a profile book card shows. A plain painted cover for now; the book thumbnail replaces it here alone.
QWidget *profileBookCover(const BookModel &book, QSize size);
