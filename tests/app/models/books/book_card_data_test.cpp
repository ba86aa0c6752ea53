/*
 * Checks that BookCardData survives a trip through JSON and that its emptiness depends on
 * identifier, title and picture.
 */
#include "app/models/books/book_card_data.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(BookCardData, JsonRoundTripKeepsTheSixFieldsInOrder)
{
    const BookCardData card {.id = u"b1"_s,
        .title = u"Абай жолы"_s,
        .thumbnailUrl = u"https://api.zelmora.kz/uploads/t.jpg"_s,
        .subtitle = u"1-том"_s};
    const ordered_json object = card.toJson();
    // Absent fields are written as null rather than left out, so the six keys are present in a
    // fixed order.
    EXPECT_EQ(json::compact(object),
        R"({"id":"b1","title":"Абай жолы","author":null,"thumbnailUrl":"https://api.zelmora.kz/uploads/t.jpg",)"
        R"("description":null,"subtitle":"1-том"})");
    EXPECT_EQ(BookCardData::fromJson(object), card);
}

TEST(BookCardData, EmptyOnlyWithoutIdentifierTitleAndPicture)
{
    // A description alone still counts as empty, and so do blank texts. The alternative keys
    // book_thumbnail_url and bookId are read too, the latter even as a number.
    const struct {
        const char *name;
        const char *json;
        bool empty;
    } rows[] = {
        {"onlyThumbnailKey", R"({"book_thumbnail_url": "/uploads/t.jpg"})", false},
        {"onlyDescription", R"({"description": "x"})", true},
        {"blankTexts", R"({"id": "", "title": ""})", true},
        {"numericId", R"({"bookId": 7})", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BookCardData::fromJson(ordered_json::parse(row.json)).isEmpty(), row.empty);
    }
}
