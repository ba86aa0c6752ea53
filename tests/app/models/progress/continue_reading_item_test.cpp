/*
 * Checks that ContinueReadingItem accepts several key spellings and value kinds when read, yet
 * writes one fixed form. A table compares whole items, so a field that should have kept its
 * default is checked along with the one named in the row.
 */
#include "app/models/progress/continue_reading_item.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(ContinueReadingItem, ReadsTheSnapshotsSpellings)
{
    // Percentages are rounded and held within 0 to 100: 49.5 gives 50, 101.6 gives 100 and -4
    // gives 0. Text is trimmed but must be a whole number, so "57.5" gives 0. For the book flag,
    // type is preferred to contentType, yet a bookId marks a book even beside the type "article".
    const struct {
        const char *name;
        const char *json;
        ContinueReadingItem item;
    } rows[] = {
        {"progress_percent as text", R"({"id":"b1","title":"Абай жолы","progress_percent":" 57 "})",
            {.id = u"b1"_s, .title = u"Абай жолы"_s, .progressPercent = 57}},
        {"real percent over 100", R"({"percent":101.6})", {.progressPercent = 100}},
        {"real rounded half away from zero", R"({"readPercent":49.5})", {.progressPercent = 50}},
        {"negative integer", R"({"progressPercent":-4})", {.progressPercent = 0}},
        {"first key wins", R"({"progressPercent":12,"percent":90})", {.progressPercent = 12}},
        {"text that is no integer", R"({"progressPercent":"57.5"})", {.progressPercent = 0}},
        {"contentType in capitals", R"({"contentType":"Book"})", {.isBook = true}},
        {"type before contentType", R"({"type":"article","contentType":"book"})", {.isBook = false}},
        {"a bookId", R"({"type":"article","bookId":"b1"})", {.isBook = true}},
        {"isBook true", R"({"isBook":true})", {.isBook = true}},
        {"isBook as text", R"({"isBook":"true"})", {.isBook = false}},
        {"only thumbnail", R"({"thumbnail":"https://cdn.example/c.jpg"})",
            {.thumbnailUrl = u"https://cdn.example/c.jpg"_s}},
        {"thumbnailUrl first", R"({"thumbnail":"b","coverImageUrl":"a"})", {.thumbnailUrl = u"a"_s}},
        {"numbers as text", R"({"id":42,"author":7})", {.id = u"42"_s, .author = u"7"_s}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ContinueReadingItem::fromJson(*json::parse(row.json)), row.item);
    }
}

TEST(ContinueReadingItem, WritesOptionalFieldsOnlyWhenPresent)
{
    // Without a thumbnail and an author those two keys are left out, not written as null.
    const ContinueReadingItem bare {.id = u"b1"_s, .title = u"Абай жолы"_s, .progressPercent = 57, .isBook = true};
    EXPECT_EQ(
        json::compactText(bare.toJson()), uR"({"id":"b1","title":"Абай жолы","progressPercent":57,"isBook":true})"_s);
    // Setting both optional fields lets the round trip show that the keys written are ones the
    // reader knows.
    ContinueReadingItem full = bare;
    full.thumbnailUrl = u"https://cdn.example/c.jpg"_s;
    full.author = u"Мұхтар Әуезов"_s;
    EXPECT_EQ(ContinueReadingItem::fromJson(full.toJson()), full);
}
