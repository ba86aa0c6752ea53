/*
 * Checks that a list of objects can be read from a reply even when its text breaks off midway. A
 * whole reply is a list, or an object holding one under a known key; for a cut one, the cases also
 * cover the two steps of finding the array and salvaging the objects closed before the cut.
 * Results are compared by id, so a wrongly kept object shows by name.
 */
#include "app/services/books/my_books_payload_decoder.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace my_books_payload_decoder_test {
namespace {

// The "id" of each object, or the whole object's text where it has none.
std::vector<std::string> idsOf(const QList<ordered_json> &objects)
{
    std::vector<std::string> ids;
    for (const ordered_json &object : objects)
        ids.push_back(object.contains("id") ? object["id"].get<std::string>() : object.dump());
    return ids;
}

TEST(MyBooksPayloadDecoder, ReadsWholeAndCutAnswers)
{
    using Ids = std::vector<std::string>;
    // A null under data lets the search go on to result, but an object under items ends it with
    // nothing, although data holds a list. In cut text only objects closed at the top level count:
    // the one with cat2 is complete, yet it belongs to b, which is not, so neither appears.
    const struct {
        const char *name;
        std::string body;
        Ids ids;
    } rows[] = {
        {"empty", "", {}},
        {"blank", " \n\t ", {}},
        {"wholeList", R"( [{"id":"a"},3,"x",{"id":"b"}] )", {"a", "b"}},
        {"underItems", R"({"items":[{"id":"a"}],"data":[{"id":"z"}]})", {"a"}},
        {"dataNullResultList", R"({"data":null,"result":[{"id":"a"},{"id":"b"}]})", {"a", "b"}},
        {"itemsNotAList", R"({"items":{"id":"a"},"data":[{"id":"z"}]})", {}},
        {"scalar", "42", {}},
        {"listCutInTheThird", R"([{"id":"a","title":"Бір"},{"id":"b"},{"id":"c","title":"Үш)", {"a", "b"}},
        {"objectCutInItsItems", R"({"total":3,"Items" : [{"id":"a"},{"id":"b"},{"id":"c","ti)", {"a", "b"}},
        {"cutInResult", R"({"ok":true,"result":[{"id":"a"},{"id")", {"a"}},
        {"bracesAndEscapedQuoteInStrings", R"([{"id":"a","title":"x } { ] [ \" }"},{"id":"b","title":"\\"},{"id":"c)",
            {"a", "b"}},
        {"nestedObjectNeverAlone", R"([{"id":"a","category":{"id":"cat"}},{"id":"b","category":{"id":"cat2"},"t)",
            {"a"}},
        {"nestedListInAnObject", R"([{"id":"a","tags":[{"x":1},[2]]},{"id":"b"},{)", {"a", "b"}},
        {"cutBeforeAnyObject", R"({"items":[{"id")", {}},
        {"noListAtAll", R"({"message":"par)", {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(idsOf(MyBooksPayloadDecoder::decode(row.body)), row.ids);
    }
}

TEST(MyBooksPayloadDecoder, TheArrayRegionStartsAtTheFirstListAfterAKnownKey)
{
    // The keys are tried in the order items, data, result, wherever they stand in the text and in
    // either letter case. The region runs from the opening bracket to the end of the text.
    const struct {
        const char *name;
        std::string text;
        std::optional<std::string> region;
    } rows[] = {
        {"empty", "", std::nullopt},
        {"list", "[1,", "[1,"},
        {"dataBeforeResult", R"({"result":[1],"data":[2)", "[2"},
        {"itemsFirst", R"({"DATA":[2],"items":[1)", "[1"},
        {"keyWithoutList", R"({"items":null,"x":1})", std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<std::string_view> region = MyBooksPayloadDecoder::bestEffortArrayRegion(row.text);
        EXPECT_EQ(region ? std::optional<std::string>(*region) : std::nullopt, row.region);
    }
}

TEST(MyBooksPayloadDecoder, SalvageNeedsATopLevelList)
{
    EXPECT_TRUE(MyBooksPayloadDecoder::salvageTopLevelObjects(R"({"id":"a"})").isEmpty());
    // Far deeper than the JSON reader takes: counted, never recursed into.
    const std::string deep = "[" + std::string(100000, '[') + R"({"id":"a"})";
    // The object lies 100,001 lists deep, so it is not a top-level one and nothing is salvaged.
    EXPECT_TRUE(MyBooksPayloadDecoder::salvageTopLevelObjects(deep).isEmpty());
}

} // namespace
} // namespace my_books_payload_decoder_test
