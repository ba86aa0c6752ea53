#pragma once

#include "app/models/books/book_model.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>

// The home page's book rows as pure functions: which books may be shown (never one without its cover), their
// order, the merge of fresh server copies into what the device knows, and the short texts of the sync's log.
namespace homeBookRows {

// Whether a path names an existing file; a failing test answers false.
using FileExists = std::function<bool(const QString &path)>;

// A local cover ("assets/" or "/assets/" is shipped and needs no file test; other paths are tested once and
// remembered in `seenFiles`), or a shipped thumbnail or cover URL. A remote-only cover is not presentable.
bool coverIsPresentable(const BookModel &book, QSet<QString> &seenFiles, const FileExists &fileExists);
// An empty id counts as shown; else the home book with that id has a local cover or a shipped URL.
bool isAlreadyShownWithCover(const BookModel &book, const QList<BookModel> &shown);

// createdDateMillis as UTC, or local midnight of 1 January 2000 below 1; in epoch milliseconds.
qint64 bookSortDate(const BookModel &book);
// Sort date descending, then updatedAt descending, then id ascending.
void sortBooksByDate(QList<BookModel> &books);
// Home order, one book per trimmed id, blank ids dropped.
QList<BookModel> orderForHome(const QList<BookModel> &books);
// The current list with the incoming copies in place (keeping the device's cover, file, downloaded flag and
// progress) and new books appended.
QList<BookModel> mergeIncremental(const QList<BookModel> &current, const QList<BookModel> &incoming);
bool listsAreEqual(const QList<BookModel> &a, const QList<BookModel> &b);
// Trimmed; "<untitled>" when empty; past 40 characters its first 37 and "…".
QString shortTitleForLog(const QString &title);
// The trimmed id when shorter than 8 characters, else its first 8.
QString shortIdForLog(const QString &id);

} // namespace homeBookRows
