/*
 * Checks the identifier rules for books and that a rejected identifier raises a
 * BookDocumentSecurityException, whose message must be readable both as a QString and through
 * what().
 */
#include "app/utils/books/book_document_security_exception.h"
#include "app/utils/books/book_id.h"

#include <gtest/gtest.h>

TEST(BookId, AcceptsOnlyShortAsciiIdentifiers)
{
    // The NUL is joined in as a QChar, so the string really has three characters. A check that
    // stopped at the NUL would see just "a" and accept it. Dots are refused even inside a name,
    // not just as "..".
    const struct {
        const char *name;
        QString id;
        bool valid;
    } rows[] = {
        {"plain", QStringLiteral("book_01-A"), true},
        {"longest", QString(160, u'a'), true},
        {"tooLong", QString(161, u'a'), false},
        {"empty", QString(), false},
        {"parent", QStringLiteral(".."), false},
        {"slash", QStringLiteral("a/b"), false},
        {"backslash", QStringLiteral("a\\b"), false},
        {"space", QStringLiteral("a b"), false},
        {"cyrillic", QStringLiteral("кітап"), false},
        {"newline", QStringLiteral("a\n"), false},
        {"dot", QStringLiteral("a.b"), false},
        {"nul", QStringLiteral("a") + QChar(0) + QStringLiteral("b"), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(isValidBookId(row.id), row.valid);
    }
}

TEST(BookId, AnInvalidIdentifierFailsWithTheKazakhMessage)
{
    try {
        requireValidBookId(u"../etc");
        FAIL() << "expected a BookDocumentSecurityException";
    } catch (const BookDocumentSecurityException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Кітап идентификаторы жарамсыз."));
        // what() returns bytes, so this also checks that the Cyrillic text survives the conversion
        // to a narrow string.
        EXPECT_STREQ(error.what(), "Кітап идентификаторы жарамсыз.");
    }
    EXPECT_NO_THROW(requireValidBookId(u"abc"));
}
