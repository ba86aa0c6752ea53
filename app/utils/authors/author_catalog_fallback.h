#pragma once

#include <QString>
#include <optional>

// Author names as the book catalogue writes them: one clean, canonical name from a book's author field, the test
// that a text names a person at all, and the one or two letters of an initials face. Static, any thread.
class AuthorCatalogFallback {
public:
    AuthorCatalogFallback() = delete;

    // The first part of the field (split at , ; / &) that is a valid name, else the whole field when it is one,
    // canonicalised; none for a blank field or when nothing is valid.
    static std::optional<QString> extractPrimaryAuthor(const std::optional<QString> &authorField);
    // Trimmed, white space collapsed, stray punctuation and quotes cut from both ends, variant spellings of the
    // classic writers replaced by their one form; empty for none.
    static QString canonicalize(const std::optional<QString> &name);
    // 3 to 58 characters with a letter, no digit, ":", "/" or "@", and none of the markers of catalogue notes,
    // collections, folklore and web addresses.
    static bool isValidAuthorName(const QString &text);
    // One or two capital letters; "А" (Cyrillic) when the name gives none.
    static QString buildInitials(const QString &name);

private:
    static QString collapseSpaces(const QString &text);
};
