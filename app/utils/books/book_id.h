#pragma once

#include <QStringView>

// A book identifier from outside becomes part of folder and file names, so it must be 1 to 160 characters of
// ASCII letters, digits, "_" and "-" (^[A-Za-z0-9_-]{1,160}$): no separators, no "..", nothing hidden.
bool isValidBookId(QStringView bookId);
// Throws BookDocumentSecurityException (a UserError) with BookTexts::invalidBookId unless the identifier is
// valid; every path built from a book identifier goes through it.
void requireValidBookId(QStringView bookId);
