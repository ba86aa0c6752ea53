/*
 * Feeds table text to TableSegment and reads back what it built: the grid's cells and row fills,
 * the look chosen for light, dark and flat drawing, and the heights it asks for at a given width.
 * Two helpers make the input, one for render options and one for a segment holding raw text. A
 * segment whose text gives no rows has a null grid, so tests that look into cells assert on the
 * grid first. The last test also renders the widget, because the scroll area gets its real
 * geometry only from a layout pass.
 */
#include "app/models/segments/segment_model.h"
#include "app/shell/widget_snapshot.h"
#include "app/widgets/segments/table_grid.h"
#include "app/widgets/segments/table_segment.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "tests/support/qstring_printer.h"

#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Dark mode and the background are set apart, so a row can pair a dark page with dark mode off.
// Flat drawing is a field of the options, not of the settings inside them.
SegmentRenderOptions options(bool dark = false, QRgb background = 0xFFFFFFFF, bool flat = false)
{
    SegmentRenderOptions options;
    options.settings = {.fontSize = 20,
        .lineHeight = 1.5,
        .isDarkMode = dark,
        .textColor = dark ? Qt::white : Qt::black,
        .backgroundColor = QColor::fromRgba(background)};
    options.flatRendering = flat;
    return options;
}

Segment withText(const QString &text)
{
    return Segment(SegmentFields {.type = u"table"_s, .text = text});
}

TEST(TableSegment, WithoutRowsItTakesNoSpace)
{
    // Two ways to end up without rows: no text at all, and a line that holds bars yet still yields
    // no table.
    for (const Segment &segment : {Segment(SegmentFields {.type = u"table"_s}), withText(u"a | b | c"_s)}) {
        TableSegment table(segment, options());
        EXPECT_EQ(table.objectName(), u"table-segment"_s);
        EXPECT_EQ(table.grid(), nullptr);
        EXPECT_EQ(table.sizeHint(), QSize(0, 0));
        EXPECT_EQ(table.minimumSizeHint(), QSize(0, 0));
    }
}

TEST(TableSegment, TheLookFollowsDarkModeTheBackgroundAndFlatDrawing)
{
    const struct {
        const char *name;
        bool dark;
        QRgb background;
        bool flat;
        bool darkLook;
        QRgb line;
        std::optional<QRgb> header;
    } rows[] = {
        {"light", false, 0xFFFFFFFF, false, false, 0xFFDCDFE3, 0xFFF2F2F2},
        {"dark", true, 0xFF111827, false, true, 0x29FFFFFF, 0x14FFFFFF},
        {"darkBackgroundWithDarkModeOff", false, 0xFF202020, false, true, 0x29FFFFFF, 0x14FFFFFF},
        {"flatLight", false, 0xFFFFFFFF, true, false, 0xFFDCDFE3, std::nullopt},
        {"flatDark", true, 0xFF111827, true, true, 0x29FFFFFF, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const TableSegment::Look look = TableSegment::lookFor(options(row.dark, row.background).settings, row.flat);
        EXPECT_EQ(look.dark, row.darkLook);
        EXPECT_EQ(look.lineColor.rgba(), row.line);
        EXPECT_EQ(look.headerFill.has_value(), row.header.has_value());
        // The check above does not stop the test, so this guard keeps a missing fill from being
        // dereferenced.
        if (row.header && look.headerFill)
            EXPECT_EQ(look.headerFill->rgba(), *row.header);
    }
}

TEST(TableSegment, ShowsTheRowsTransformedWithABoldHeader)
{
    SegmentRenderOptions zaze = options(true);
    zaze.textTransform = [](const QString &text) { return u"<"_s + text + u">"_s; };
    TableSegment table(withText(u"| Ай | Күн |\n|---|---|\n| Қаңтар |  |"_s), zaze);
    const TableGrid *grid = table.grid();
    ASSERT_NE(grid, nullptr);
    // Three lines of text give two rows: the dashes line only separates the header from the body.
    ASSERT_EQ(grid->rowCount(), 2);
    ASSERT_EQ(grid->columnCount(), 2);
    EXPECT_EQ(grid->cell(0, 1)->sourceText(), u"<Күн>"_s);
    EXPECT_EQ(grid->cell(1, 0)->sourceText(), u"<Қаңтар>"_s);
    EXPECT_EQ(grid->cell(1, 1)->sourceText(), QString()) << "an empty cell is not transformed";
    EXPECT_EQ(grid->cell(0, 0)->baseStyle()->fontWeight, 700);
    EXPECT_EQ(grid->cell(1, 0)->baseStyle()->fontWeight, 400);
    EXPECT_EQ(grid->cell(1, 0)->baseStyle()->fontSize, 18);
    EXPECT_EQ(grid->rowFill(0)->rgba(), 0x14FFFFFFu) << "white at 8 % in dark mode";
    EXPECT_FALSE(grid->rowFill(1).has_value()) << "body rows are not filled";
}

TEST(TableSegment, ColumnsWrapPastTheirCapAndAWideTableScrollsSideways)
{
    const QString longCell = QString(u"сөз "_s).repeated(60);
    TableSegment table(withText(u"| Атауы | Сипаттамасы | Ескерту |\n| А | "_s + longCell + u" | Б |"_s), options());
    TableGrid *grid = table.grid();
    ASSERT_NE(grid, nullptr);
    table.setAttribute(Qt::WA_DontShowOnScreen);
    table.ensurePolished();
    // The cap is 16 times the cell size of 18, so 288 pixels. With 16 more per column and 4 over,
    // three columns may take at most 3 * 304 + 4 = 916.
    const int cap = 16 * 18;
    EXPECT_LE(grid->sizeHint().width(), 3 * (cap + 16) + 4) << "no column wider than its cap";
    EXPECT_GT(grid->sizeHint().height(), 200) << "the long cell wraps onto many lines";
    EXPECT_GT(grid->sizeHint().width(), 320);
    // 2000 is well above the 916 bound, so no scroll bar adds to this height. 320 is below the
    // table's width, as checked just above, so the bar's height comes on top.
    const int roomy = table.heightForWidth(2000);
    const int narrow = table.heightForWidth(320);
    EXPECT_EQ(roomy, grid->sizeHint().height() + 24 + 2) << "the table, its margins and its border";
    EXPECT_GT(narrow, roomy) << "a scroll bar below a table wider than the space";

    for (const int width : {320, 2000}) {
        SCOPED_TRACE(width);
        // Called for the layout it forces; the image itself is dropped.
        renderWidgetImage(table, width);
        // QScrollArea puts its content inside the viewport, so the area is two parents up from the
        // grid.
        const auto *area = dynamic_cast<QScrollArea *>(grid->parentWidget()->parentWidget());
        ASSERT_NE(area, nullptr);
        // isVisibleTo asks whether the bar would show if the area did, which holds for a window
        // kept off the screen.
        EXPECT_EQ(area->horizontalScrollBar()->isVisibleTo(area), width == 320);
        EXPECT_EQ(area->viewport()->height(), grid->height()) << "the whole height of the table is shown";
    }
}

} // namespace
