/*
 * Checks the parser that splits plain text into an optional caption and rows of cells separated by
 * bars or tabs. The row length seen most often sets the column count, and rows that differ are
 * padded or have their surplus joined to fit it.
 */
#include "app/models/segments/table_text_parser.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Rows = QList<QStringList>;

TEST(TableTextParser, ReadsPipeAndTabTablesWithTheirCaption)
{
    // Text before the first table line becomes the caption; without any table line all of it does.
    // A line that continues an unfinished row supplies its missing cell, as 5 does for Tea. With
    // two columns as the target, the surplus c is joined to b.
    const struct {
        const char *name;
        QString text;
        std::optional<QString> caption;
        Rows rows;
    } cases[] = {
        {"wrappedCellContinuesItsRow", u"Prices\n| Item | Cost |\n| Tea |\n 5 |"_s, u"Prices"_s,
            {{u"Item"_s, u"Cost"_s}, {u"Tea"_s, u"5"_s}}},
        {"tabsWithAContinuationLine", u"Name\tAge\nAli\t30\nlong note"_s, std::nullopt,
            {{u"Name"_s, u"Age"_s}, {u"Ali"_s, u"30 long note"_s}}},
        {"surplusCellsJoinedIntoTheLast", u"| a | b | c |\n| d | e |\n| f | g |"_s, std::nullopt,
            {{u"a"_s, u"b c"_s}, {u"d"_s, u"e"_s}, {u"f"_s, u"g"_s}}},
        {"barsWithoutOuterBars", u"a | b | c"_s, std::nullopt, {{u"a"_s, u"b"_s, u"c"_s}}},
        {"dividerLineDroppedEmptyCellsKept", u"|A|B|C|\n|:-|--|-:|\n|1||3|"_s, std::nullopt,
            {{u"A"_s, u"B"_s, u"C"_s}, {u"1"_s, u""_s, u"3"_s}}},
        {"lookAlikeBarsAndCarriageReturns", u"Кесте  бағасы\r\n│ Шай ∣ Нан ¦\r\n| 5 | 3 |\r"_s, u"Кесте бағасы"_s,
            {{u"Шай"_s, u"Нан"_s}, {u"5"_s, u"3"_s}}},
        {"shortRowPadded", u"| a | b |\n| c |\n| d | e |"_s, std::nullopt,
            {{u"a"_s, u"b"_s}, {u"c"_s, u""_s}, {u"d"_s, u"e"_s}}},
        {"onlyText", u"Жай мәтін\nекінші жол"_s, u"Жай мәтін екінші жол"_s, {}},
        {"blank", u" \n\t "_s, std::nullopt, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedTable table = TableTextParser::parse(c.text);
        EXPECT_EQ(table.caption, c.caption);
        EXPECT_EQ(table.rows, c.rows);
    }
}

TEST(TableTextParser, TheTargetIsTheCommonestLengthTheFirstOnATie)
{
    EXPECT_EQ(TableTextParser::resolveTargetColumnCount({{u"a"_s}, {u"b"_s, u"c"_s}, {u"d"_s, u"e"_s}}), 2);
    // Lengths 3 and 1 occur once each, so the first one seen wins, although no second row shares
    // it.
    EXPECT_EQ(TableTextParser::resolveTargetColumnCount({{u"a"_s, u"b"_s, u"c"_s}, {u"d"_s}}), 3);
    EXPECT_EQ(TableTextParser::resolveTargetColumnCount({}), 0);
}

} // namespace
