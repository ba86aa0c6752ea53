#pragma once

#include "app/models/books/book_model.h"

#include <QDateTime>
#include <QList>
#include <optional>
#include <qcoro/qcorotask.h>

class BookLocalDb;
class BookService;

// The profile's collections: the downloaded books with their reading progress, and the progress and date texts
// its sheets show.
namespace ProfileCollections {

// Every library book flagged downloaded whose content is on disk (the content document, or the older single
// <id>.json beside the folder), with its stored progress, highest progress first, then by title ignoring case.
// The disk is asked on a worker. Never fails: any failure gives an empty list.
QCoro::Task<QList<BookModel>> collectDownloadedReadingBooks(BookLocalDb &library, BookService &books);

// The stored fraction when given, else the record's; at or below 0 the percentage stands in; clamped to 0..1.
double resolveNormalizedBookProgress(const BookModel &book, std::optional<double> fromLocalProgress = std::nullopt);
int resolveBookProgressPercent(const BookModel &book);
QString buildBookProgressLabel(const BookModel &book);

// In the local zone: "2025-03-07" and "2025-03-07 14:05".
QString formatDate(const QDateTime &time);
QString formatDateTime(const QDateTime &time);

} // namespace ProfileCollections
