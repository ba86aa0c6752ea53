/*
 * Tests a book identifier unit by unit against a fixed ASCII set, and offers the same test as a
 * guard that throws.
 */
#include "app/utils/books/book_id.h"

#include "app/utils/books/book_document_security_exception.h"
#include "app/utils/books/book_texts.h"

#include <algorithm>

bool isValidBookId(QStringView bookId)
{
    constexpr qsizetype kMaxLength = 160;
    // Empty input needs its own test, because all_of is true for an empty range.
    if (bookId.isEmpty() || bookId.size() > kMaxLength)
        return false;
    return std::all_of(bookId.begin(), bookId.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
    });
}

void requireValidBookId(QStringView bookId)
{
    if (!isValidBookId(bookId))
        throw BookDocumentSecurityException(BookTexts::invalidBookId);
}
