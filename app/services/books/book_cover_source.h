#pragma once

#include "app/models/books/book_model.h"
#include "app/utils/network/http_headers.h"

#include <QString>
#include <QUrl>
#include <optional>
#include <qcoro/qcorotask.h>

// The cover-cache operations a cover view needs: keep the book's cover file current, say where it is, and give the
// header fields of a cover request. The book repository implements them; tests fake them.
class BookCoverSource {
public:
    virtual ~BookCoverSource() = default;

    // True when a new cover file was saved and recorded.
    virtual QCoro::Task<bool> cacheCoverForBook(BookModel book, bool forceRefresh = false) = 0;
    // The trimmed stored path of the book's cover file, or none.
    virtual QCoro::Task<std::optional<QString>> localCoverPathForBook(QString bookId) = 0;
    // "Accept" always; "Authorization" only where the stored token may go.
    virtual QCoro::Task<HttpHeaders> coverRequestHeaders(QUrl url) = 0;
};
