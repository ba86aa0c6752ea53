/*
 * Checks the identifier and the support folder before looking for either of the two files that can
 * hold a book's content.
 */
#include "app/services/progress/book_content_presence.h"

#include "app/storage/storage_paths.h"
#include "app/utils/books/book_id.h"

#include <QFileInfo>
#include <optional>

QCoro::Task<bool> isBookContentOnDevice(QString bookId)
{
    // Comes first, as the identifier becomes part of a path below.
    if (!isValidBookId(bookId))
        co_return false;
    const std::optional<QString> support = co_await getSupportPathOrNull();
    if (!support)
        co_return false;
    const QString books = *support + QStringLiteral("/books/");
    co_return QFileInfo(books + bookId + QStringLiteral("/segments/book_segments.json")).isFile()
        || QFileInfo(books + bookId + QStringLiteral(".json")).isFile();
}
