/*
 * Checks which book identifiers are accepted and that a rejected one raises a UserError with a
 * Kazakh message.
 */
#include "app/utils/book_id.h"
#include "app/utils/user_error.h"

#include <gtest/gtest.h>

TEST(BookId, AcceptsOnlyShortAsciiIdentifiers)
{
    // Length is tested on both sides of the limit, 160 and 161 characters. The trailing newline
    // has its own row because a pattern ending in "$" can match just before it.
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
        // Reached when nothing was thrown; without it the test would pass silently.
        FAIL() << "expected a UserError";
    } catch (const UserError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Кітап идентификаторы жарамсыз."));
    }
    EXPECT_NO_THROW(requireValidBookId(u"abc"));
}
