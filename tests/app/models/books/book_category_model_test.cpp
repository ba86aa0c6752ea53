/*
 * Checks how BookCategory is read from and written to JSON and database rows, which follow
 * different rules for missing and null values. Reading takes a time from the caller that stands in
 * for an absent or unreadable creation time, so a constant here makes those cases repeatable.
 * fullCategory serves both round trips, and categoryFrom reads the short JSON cases.
 */
#include "app/models/books/book_category_model.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// Found by argument-dependent lookup, so it has to stay outside the unnamed namespace. Failures
// then show the category as JSON.
void PrintTo(const BookCategory &category, std::ostream *os)
{
    *os << json::compact(category.toJson());
}

namespace {

const QDateTime kCategoryReadTime = QDateTime::fromMSecsSinceEpoch(1'735'689'600'000, Qt::UTC);

BookCategory categoryFrom(const char *text)
{
    return BookCategory::fromJson(ordered_json::parse(text), kCategoryReadTime);
}

// The values differ from the defaults where the tests name one, for example isActive false and
// another icon, so a field lost in a round trip is noticed. The 250 in the creation time proves
// that milliseconds survive.
BookCategory fullCategory()
{
    return BookCategory {
        .id = u"c1"_s,
        .name = u"Ертегілер"_s,
        .description = u"Балаларға"_s,
        .icon = u"fas fa-dragon"_s,
        .iconUrl = u"https://api.zelmora.kz/i.svg"_s,
        .thumbnailUrl = u"/uploads/t.jpg"_s,
        .coverUrl = u"/uploads/c.jpg"_s,
        .localCoverPath = u"/covers/c1.jpg"_s,
        .color = u"#112233"_s,
        .displayOrder = 4,
        .isActive = false,
        .createdAt = QDateTime::fromMSecsSinceEpoch(1'714'557'600'250, Qt::UTC),
        .bookCount = 12,
        .updatedAt = 1'700'000'000,
        .deleted = true,
    };
}

} // namespace

TEST(BookCategoryJson, WritesFifteenKeysInOrder)
{
    EXPECT_EQ(json::compact(fullCategory().toJson()),
        R"({"id":"c1","name":"Ертегілер","description":"Балаларға","icon":"fas fa-dragon",)"
        R"("iconUrl":"https://api.zelmora.kz/i.svg","thumbnailUrl":"/uploads/t.jpg","coverUrl":"/uploads/c.jpg",)"
        R"("localCoverPath":"/covers/c1.jpg","color":"#112233","displayOrder":4,"isActive":false,)"
        R"("createdAt":"2024-05-01T10:00:00.250Z","bookCount":12,"updatedAt":1700000000,"deleted":true})");
}

TEST(BookCategoryJson, ReadingWrittenJsonRestoresEveryField)
{
    EXPECT_EQ(BookCategory::fromJson(fullCategory().toJson(), kCategoryReadTime), fullCategory());
}

TEST(BookCategoryJson, CreationTimeKeepsWhetherItNamedAZone)
{
    // A time without a zone is taken as local and written back without "Z". A time with an offset
    // is converted, so 15:00 at +05:00 is written as 10:00 UTC. Unreadable text gives the read
    // time.
    const BookCategory local = categoryFrom(R"({"createdAt": "2024-05-01T10:00:00"})");
    EXPECT_EQ(local.createdAt, QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::LocalTime));
    EXPECT_EQ(local.toJson()["createdAt"], "2024-05-01T10:00:00.000");
    const BookCategory offset = categoryFrom(R"({"createdAt": "2024-05-01T15:00:00+05:00"})");
    EXPECT_EQ(offset.toJson()["createdAt"], "2024-05-01T10:00:00.000Z");
    EXPECT_EQ(categoryFrom(R"({"createdAt": "yesterday"})").createdAt, kCategoryReadTime);
}

TEST(BookCategoryJson, MissingMembersTakeTheirDefaults)
{
    const BookCategory category = categoryFrom(R"({"coverUrl": "/uploads/c.jpg"})");
    EXPECT_EQ(category.id, u""_s);
    EXPECT_EQ(category.icon, u"fas fa-book"_s);
    EXPECT_EQ(category.color, u"#0d6efd"_s);
    EXPECT_EQ(category.thumbnailUrl, u"/uploads/c.jpg"_s); // cover stands in, relative path kept
    EXPECT_TRUE(category.isActive);
    EXPECT_FALSE(category.deleted);
    EXPECT_EQ(category.createdAt, kCategoryReadTime);
    EXPECT_EQ(category.bookCount, 0);
    EXPECT_EQ(category.updatedAt, 0);
    EXPECT_EQ(category.displayOrder, 0);
}

TEST(BookCategoryJson, LooseValuesFollowTheCategoryRules)
{
    // An unreadable display order becomes 0, but an unreadable book count becomes absent, while a
    // missing count is 0. Numeric update times stay as written, so 1700000000 is not turned into
    // milliseconds, whereas an ISO text is converted to them. A real number such as 2.5 for
    // isActive counts as active.
    const struct {
        const char *name;
        const char *json;
        bool isActive;
        qint64 displayOrder;
        std::optional<qint64> bookCount;
        qint64 updatedAt;
    } rows[] = {
        {"yesIsActive", R"({"isActive": "yes", "displayOrder": "3", "bookCount": "8"})", true, 3, 8, 0},
        {"zeroIsInactive", R"({"isActive": 0, "displayOrder": "x", "bookCount": "x"})", false, 0, std::nullopt, 0},
        {"secondsStayAsWritten", R"({"updatedAt": 1700000000})", true, 0, 0, 1'700'000'000},
        {"versionKey", R"({"version": "1700000000"})", true, 0, 0, 1'700'000'000},
        {"isoTime", R"({"updatedAtUtc": "2024-05-01T10:00:00Z"})", true, 0, 0, 1'714'557'600'000},
        {"otherKindIsActive", R"({"isActive": 2.5, "displayOrder": 7})", true, 7, 0, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const BookCategory category = categoryFrom(row.json);
        EXPECT_EQ(category.isActive, row.isActive);
        EXPECT_EQ(category.displayOrder, row.displayOrder);
        EXPECT_EQ(category.bookCount, row.bookCount);
        EXPECT_EQ(category.updatedAt, row.updatedAt);
    }
}

TEST(BookCategoryRow, RoundTripsWithFlagsAsIntegers)
{
    // Rows hold the flags as 0 and 1 where the JSON form has booleans, and fromDbMap must turn
    // them back.
    const ordered_json row = fullCategory().toDbMap();
    EXPECT_EQ(row["isActive"], 0);
    EXPECT_EQ(row["deleted"], 1);
    EXPECT_EQ(BookCategory::fromDbMap(row, kCategoryReadTime), fullCategory());
}

TEST(BookCategoryRow, StoredNullsTakeTheRowDefaults)
{
    // Here a null isActive gives false, while in JSON a missing one gives true. Display order
    // still accepts a number written as text, and an unreadable update time becomes 0.
    const BookCategory category = BookCategory::fromDbMap(ordered_json::parse(R"({
        "id": null, "icon": null, "color": null, "coverUrl": "/uploads/c.jpg", "thumbnailUrl": null,
        "isActive": null, "bookCount": null, "displayOrder": "2", "updatedAt": "x", "createdAt": null})"),
        kCategoryReadTime);
    EXPECT_EQ(category.id, u""_s);
    EXPECT_EQ(category.icon, u"fas fa-book"_s);
    EXPECT_EQ(category.color, u"#0d6efd"_s);
    EXPECT_EQ(category.thumbnailUrl, std::nullopt); // no fallback to the cover in rows
    EXPECT_FALSE(category.isActive);
    EXPECT_EQ(category.bookCount, 0);
    EXPECT_EQ(category.displayOrder, 2);
    EXPECT_EQ(category.updatedAt, 0);
    EXPECT_EQ(category.createdAt, kCategoryReadTime);
}
