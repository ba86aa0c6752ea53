/*
 * Runs the URL encoders over a table of texts, comparing the component form and the path segment
 * form with fixed strings and decoding the component form back to the text.
 */
#include "app/utils/network/url_encoding.h"

#include <gtest/gtest.h>

TEST(UrlEncoding, EncodesAsEncodeUriComponentAndNeverAddsASegment)
{
    const struct {
        const char *name;
        QString text;
        QString component;
        // Differs from the component only when the whole text is "." or "..": there each dot
        // becomes %2E, while "v1..2" keeps its dots.
        QString segment;
    } rows[] = {
        {"unreserved", QStringLiteral("aZ09-_.!~*'()"), QStringLiteral("aZ09-_.!~*'()"),
            QStringLiteral("aZ09-_.!~*'()")},
        {"slashAndSpace", QStringLiteral("a/b c"), QStringLiteral("a%2Fb%20c"), QStringLiteral("a%2Fb%20c")},
        {"reserved", QStringLiteral("?#&=+:@%"), QStringLiteral("%3F%23%26%3D%2B%3A%40%25"),
            QStringLiteral("%3F%23%26%3D%2B%3A%40%25")},
        {"kazakh", QStringLiteral("Кі"), QStringLiteral("%D0%9A%D1%96"), QStringLiteral("%D0%9A%D1%96")},
        {"emoji", QStringLiteral("😀"), QStringLiteral("%F0%9F%98%80"), QStringLiteral("%F0%9F%98%80")},
        {"dotDot", QStringLiteral(".."), QStringLiteral(".."), QStringLiteral("%2E%2E")},
        {"dot", QStringLiteral("."), QStringLiteral("."), QStringLiteral("%2E")},
        {"dotsInside", QStringLiteral("v1..2"), QStringLiteral("v1..2"), QStringLiteral("v1..2")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(encodeUriComponent(row.text), row.component);
        EXPECT_EQ(encodePathSegment(row.text), row.segment);
        // The round trip starts from the component form only; the segment form is not decoded
        // here.
        EXPECT_EQ(decodeUriComponent(row.component), row.text);
    }
}
