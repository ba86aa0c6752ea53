/*
 * Checks how a table segment's data, html and text fields are turned into rows of cells. Each
 * field can offer a candidate, and resolveRows returns the one with the highest score. The other
 * tests cover the steps beneath that choice: scoring, normalising rows, reading an HTML table and
 * recognising divider cells. An empty row list stands for no table throughout.
 */
#include "app/models/segments/segment_model.h"
#include "app/models/segments/table_rows.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Rows = TableRows::Rows;

// Builds a table segment with only the given fields set, so a test controls which candidates
// compete.
Segment tableSegment(
    std::optional<QString> text, std::optional<QString> html = std::nullopt, std::optional<Rows> data = std::nullopt)
{
    return Segment(SegmentFields {.type = u"table"_s, .text = text, .html = html, .data = data});
}

TEST(TableRows, MarkdownTablesOnLinesOrFlattenedOntoOne)
{
    // A table flattened onto one line needs a clue to its width: either the divider cells or an
    // empty cell between rows. "a | b | c" has neither and gives no rows. Short rows are padded
    // with empty cells to the full width, and blank rows are dropped.
    const struct {
        const char *name;
        QString text;
        Rows rows;
    } cases[] = {
        {"lines", u"| A | B |\n|---|:---:|\n| 1 | 2 |"_s, {{u"A"_s, u"B"_s}, {u"1"_s, u"2"_s}}},
        {"alignmentRowAnywhere", u"| A | B |\n| 1 | 2 |\n| --- | --- |"_s, {{u"A"_s, u"B"_s}, {u"1"_s, u"2"_s}}},
        {"flattenedWithDividers", u"| A | B | |---|---| | 1 | 2 |"_s, {{u"A"_s, u"B"_s}, {u"1"_s, u"2"_s}}},
        {"flattenedWithAnEmptyCellBetweenRows", u"| a | b | | c | d |"_s, {{u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}}},
        {"noColumnCount", u"a | b | c"_s, {}},
        {"blank", u"  \n "_s, {}},
        {"shortRowsPadded", u"| A | B | C |\n| 1 |"_s, {{u"A"_s, u"B"_s, u"C"_s}, {u"1"_s, u""_s, u""_s}}},
        {"blankRowsDropped", u"| A | B |\n|   |  |\n| 1 | 2 |"_s, {{u"A"_s, u"B"_s}, {u"1"_s, u"2"_s}}},
        {"cellsSanitised", u"|  A \t x | B |\n| 1 | 2 |"_s, {{u"A x"_s, u"B"_s}, {u"1"_s, u"2"_s}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TableRows::resolveRows(tableSegment(c.text)), c.rows);
    }
}

TEST(TableRows, TheBestScoringFieldWinsAndTiesKeepTheEarlierField)
{
    // Both candidates have two rows of two filled cells, so each scores 60 + 24 + 180 + 80 + 4 =
    // 348 and the order of the fields decides.
    const Rows data {{u"x"_s, u"y"_s}, {u"1"_s, u"2"_s}};
    const QString sameSizeHtml = u"<table><tr><td>p</td><td>q</td></tr><tr><td>3</td><td>4</td></tr></table>"_s;
    EXPECT_EQ(TableRows::resolveRows(tableSegment(std::nullopt, sameSizeHtml, data)), data)
        << "equal scores: data comes first";

    // The third row lifts the html candidate above data, which shows that coming first matters
    // only on a tie.
    const QString tallerHtml = u"<table><tr><th>p</th><th>q</th></tr><tr><td>3</td><td>4</td></tr>"
                               u"<tr><td>5</td><td>6</td></tr></table>"_s;
    EXPECT_EQ(TableRows::resolveRows(tableSegment(std::nullopt, tallerHtml, data)),
        (Rows {{u"p"_s, u"q"_s}, {u"3"_s, u"4"_s}, {u"5"_s, u"6"_s}}));

    // Without text the markdown candidate reads the html field.
    EXPECT_EQ(TableRows::resolveRows(tableSegment(std::nullopt, u"| A | B |\n| 1 | 2 |"_s)),
        (Rows {{u"A"_s, u"B"_s}, {u"1"_s, u"2"_s}}));
    EXPECT_TRUE(TableRows::resolveRows(tableSegment(std::nullopt)).isEmpty());
}

TEST(TableRows, ScoresRowsCellsAndPenalties)
{
    // The sums show the parts: 30 for a row, 12 for a column, 180 for having more than one row, 80
    // for more than one column and 1 for each cell that is not blank. A divider cell costs 70 and
    // a stray bar 25, so dividerCell comes to 66 and strayBar to 17 + 1 = 18. No rows at all
    // scores far below these.
    const struct {
        const char *name;
        Rows rows;
        int score;
    } cases[] = {
        {"empty", {}, -100000},
        {"twoByTwo", {{u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}}, 60 + 24 + 180 + 80 + 4},
        {"dividerCell", {{u"---"_s, u"x"_s}}, 30 + 24 + 80 + 2 - 70},
        {"strayBar", {{u"a | b"_s}}, 30 + 12 + 1 - 25},
        {"blankCellsCountNothing", {{u" "_s, u"x"_s}}, 30 + 24 + 80 + 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TableRows::scoreRows(c.rows), c.score) << c.name;
}

TEST(TableRows, NormalisingUnpacksATableHeldInOneCellOrOneRow)
{
    // A lone cell is parsed as a table and kept unchanged if that finds none. In flattenedRow the
    // dividers follow two cells, so the width is two and the six cells become two rows once the
    // dividers are dropped.
    const struct {
        const char *name;
        Rows input;
        Rows rows;
    } cases[] = {
        {"tableInOneCell", {{u"| A | B |\n|---|---|\n| 1 | 2 |"_s}}, {{u"A"_s, u"B"_s}, {u"1"_s, u"2"_s}}},
        {"cellWithABarButNoTable", {{u"a | b"_s}}, {{u"a | b"_s}}},
        {"flattenedRow", {{u"A"_s, u"B"_s, u"---"_s, u"---"_s, u"1"_s, u"2"_s}}, {{u"A"_s, u"B"_s}, {u"1"_s, u"2"_s}}},
        {"oneRowNoColumnCount", {{u"a"_s, u"b"_s, u"c"_s}}, {{u"a"_s, u"b"_s, u"c"_s}}},
        {"blankRowsDroppedShortPadded", {{u" "_s}, {u"a"_s, u"b"_s}, {u"c"_s}}, {{u"a"_s, u"b"_s}, {u"c"_s, u""_s}}},
        {"allBlank", {{u" "_s, u""_s}}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TableRows::normalizeRows(c.input), c.rows);
    }
}

TEST(TableRows, HtmlTakesTheFirstTableAndItsRowsInDocumentOrder)
{
    // Nested tables are not separated from their parent. The outer row collects the inner cell as
    // well, and the outer cell's text includes the inner text, which gives "an" and "n"; the inner
    // row then appears again by itself.
    const struct {
        const char *name;
        QString html;
        Rows rows;
    } cases[] = {
        {"firstTableOnly",
            u"<p>x</p><table><tr><th>A</th><td> b\n c </td></tr></table><table><tr><td>z</td></tr></table>"_s,
            {{u"A"_s, u"b c"_s}}},
        {"nestedRowsIncluded", u"<table><tr><td>a<table><tr><td>n</td></tr></table></td></tr></table>"_s,
            {{u"an"_s, u"n"_s}, {u"n"_s}}},
        {"rowsWithoutCellsSkipped", u"<table><tr></tr><tr><td><b>1</b></td></tr></table>"_s, {{u"1"_s}}},
        {"noTable", u"<p>| a |</p>"_s, {}},
        {"blank", u"  "_s, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TableRows::parseHtmlTable(c.html), c.rows);
    }
}

TEST(TableRows, DividerCellsAreHyphensWithOptionalColons)
{
    // At least one hyphen is required, with no more than one colon at each end. Spaces are ignored
    // even between hyphens.
    const struct {
        QString cell;
        bool divider;
    } cases[] = {{u"---"_s, true}, {u":--:"_s, true}, {u" - - "_s, true}, {u"-:"_s, true}, {u":"_s, false},
        {u""_s, false}, {u"-a-"_s, false}, {u"::-"_s, false}};
    for (const auto &c : cases)
        EXPECT_EQ(TableRows::isDividerCell(c.cell), c.divider) << c.cell.toStdString();
}

} // namespace
