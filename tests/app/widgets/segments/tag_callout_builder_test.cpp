/*
 * Builds callouts for many tags and checks the widget tree that comes out: the text style pushed
 * into the content, where the icon chip goes, the card's fills and borders, and the table made
 * from raw text. Build gathers the inputs and hands back an owned callout, while the small helpers
 * make content and search the result by C++ type. A paragraph under a tag such as TIP gets its
 * chip inline as its first run, whereas other content is placed in a row beside the chip.
 * Positions are read only after a layout pass, and content is watched through QPointer where the
 * callout may delete it.
 */
#include "app/models/segments/inline_spacer_box.h"
#include "app/models/segments/tag_callout_styles.h"
#include "app/shell/widget_snapshot.h"
#include "app/theme/app_fonts.h"
#include "app/theme/material_icons.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/rich_text/inline_widget_box.h"
#include "app/widgets/rich_text/rich_paragraph.h"
#include "app/widgets/segments/callout_icon_chip.h"
#include "app/widgets/segments/decorated_box.h"
#include "app/widgets/segments/quote_mark_overlay.h"
#include "app/widgets/segments/table_grid.h"
#include "app/widgets/segments/tag_callout_builder.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/text_style_printer.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QPointer>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The expected sizes below are multiples of this 20: QUOTE's 28 is 1.4 times it and LEAD's 17.5 is
// 0.875 times. Changing the size here means working out those tables again. The letter spacing is
// set so that a test can see it survive the restyling.
const TextStyle kBase {.color = QColor(Qt::black),
    .fontSize = 20,
    .letterSpacing = 0.3,
    .height = 1.7,
    .fontFamily = AppFonts::zaze,
    .fontFamilyFallback = QStringList {AppFonts::sans}};
// Long enough to wrap at 300 pixels, which the flowing test needs for its second line.
const QString kLong = u"Кітап оқу — адамның ой-өрісін кеңейтетін, сөздік қорын байытатын және "
                      u"қиялын шыңдайтын ең пайдалы әдеттердің бірі."_s;

// An aggregate, so a test names only the fields it changes and the rest stay light, not flat, left
// to right and without a transform.
struct Build {
    bool dark = false;
    bool flat = false;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    SegmentRenderOptions::TextTransform transform {};

    // Makes a new builder on each call from the current fields. The base text style is not part of
    // it; callout passes that separately.
    TagCalloutBuilder builder() const
    {
        SegmentRenderOptions options;
        options.settings = {.isDarkMode = dark,
            .textColor = dark ? Qt::white : Qt::black,
            .backgroundColor = QColor::fromRgba(dark ? 0xFF111827 : 0xFFFFFFFF)};
        options.textTransform = transform;
        options.flatRendering = flat;
        return TagCalloutBuilder(options, direction);
    }
    // The caller owns the result and, through it, the content that was taken in. Do not delete the
    // content separately, and do not count on it surviving: a TABLE callout drops the paragraph
    // and reads the text argument instead.
    std::unique_ptr<QWidget> callout(const QString &tag, QWidget *content, const QString &text = {}) const
    {
        return std::unique_ptr<QWidget>(builder().buildTagCallout(TagCalloutStyles::forTag(tag), content, kBase, text));
    }
};

// A paragraph as the renderer makes one: the base style at the root and on every run, one run bold, one a
// marked term in its own colour.
RichParagraph *paragraph(const QString &text = kLong)
{
    auto *widget = new RichParagraph;
    TextStyle bold = kBase;
    bold.fontWeight = 700;
    TextStyle term = kBase;
    term.color = QColor::fromRgba(0xFFB91C1C);
    // Tests address these runs by index: 0 plain, 1 bold, 2 coloured. An inline chip and its gap
    // push them back by two places.
    widget->setSpans(
        {InlineSpan::plain(text, kBase), InlineSpan::plain(u" маңызды"_s, bold), InlineSpan::plain(u" термин"_s, term)},
        kBase);
    return widget;
}

// The bullet row of a list segment: a bullet, a gap and the paragraph.
QWidget *bulletRow()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->addWidget(new ZazeText(u"•"_s, kBase), 0, Qt::AlignTop);
    // The stretch of 1 gives the paragraph all the width the bullet leaves over.
    layout->addWidget(paragraph(u"Тізім жолы"_s), 1);
    return row;
}

// The widgets of a type (by their C++ type: these classes carry no meta-object of their own) under `root`.
template<typename T>
QList<T *> widgetsIn(const QWidget &root, const QString &name = {})
{
    // findChildren goes through all levels below the root but does not return the root itself, so
    // a callout that is itself of the wanted type is not found here.
    QList<T *> found;
    for (QWidget *child : root.findChildren<QWidget *>(name)) {
        if (auto *typed = dynamic_cast<T *>(child))
            found += typed;
    }
    return found;
}

// Gives the first match, or null when there is none, so assert on the result before using it.
template<typename T>
T *widgetIn(const QWidget &root, const QString &name = {})
{
    const QList<T *> found = widgetsIn<T>(root, name);
    return found.isEmpty() ? nullptr : found.front();
}

// Lays the widget out at `width` as drawing it does: a widget never shown gets its children's geometry only then.
void layOut(QWidget &widget, int width)
{
    renderWidgetImage(widget, width);
}

// Every icon chip in the callout: child widgets, and those laid inline into a paragraph's first line.
QList<const CalloutIconChip *> chipsIn(QWidget &root)
{
    QList<const CalloutIconChip *> chips;
    for (const CalloutIconChip *chip : widgetsIn<CalloutIconChip>(root, u"callout-icon-chip"_s))
        chips += chip;
    QList<RichParagraph *> paragraphs = widgetsIn<RichParagraph>(root);
    // The root is added by hand because the search covers only its descendants, and the paragraph
    // may be the root.
    if (auto *self = dynamic_cast<RichParagraph *>(&root))
        paragraphs += self;
    for (const RichParagraph *paragraph : paragraphs) {
        for (const InlineSpan &run : paragraph->span().children) {
            // A plain text run has a null box, and dynamic_cast of null is null, so such runs are
            // passed over.
            if (auto *box = dynamic_cast<InlineWidgetBox *>(run.box.get()))
                chips += dynamic_cast<const CalloutIconChip *>(box->widget());
        }
    }
    return chips;
}

TEST(TagCallout, EachLayoutGivesItsContentItsTextStyleOverTheBaseStyle)
{
    // One row per layout, in light mode. The families differ as well as the numbers, so a layout
    // that forgot to set its font would keep the base family and fail on rows such as CODE and
    // POEM.
    const struct {
        const char *tag;
        QRgb color;
        double size;
        double height;
        QString family;
    } rows[] = {
        {"QUOTE", 0xFF111827, 28, 1.35, AppFonts::sans},
        {"SUBHEADING", 0xFF0F172A, 27.5, 1.7, AppFonts::dessertScript},
        {"LEAD", 0xFF4B5563, 17.5, 1.65, AppFonts::zaze},
        {"CONCLUSION", 0xFF1F2A50, 20, 1.6, AppFonts::zaze},
        {"CODE", 0xFFE5E7EB, 15.6, 1.6, AppFonts::monospace},
        {"POEM", 0xFF111827, 20, 1.8, AppFonts::genericSerif},
        {"DIALOGUE", 0xFF0F172A, 20, 1.55, AppFonts::zaze},
        {"STORY", 0xFF1F2937, 20, 1.65, AppFonts::zaze},
        {"HUMOR", 0xFF1F2937, 20, 1.6, AppFonts::zaze},
        {"MOTIVATION", 0xFF0F172A, 20, 1.6, AppFonts::zaze},
        {"TASK", 0xFF0F172A, 20, 1.5, AppFonts::zaze},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.tag);
        QPointer<RichParagraph> content = paragraph();
        const std::unique_ptr<QWidget> callout = Build {}.callout(QString::fromLatin1(row.tag), content);
        EXPECT_EQ(callout->objectName(), u"tag-callout"_s);
        // The callout must take in this very paragraph, not a copy; everything below reads the
        // style that was written into it.
        ASSERT_TRUE(content);
        EXPECT_TRUE(callout->isAncestorOf(content));
        const TextStyle root = *content->span().style;
        EXPECT_EQ(root.color, QColor::fromRgba(row.color));
        EXPECT_DOUBLE_EQ(*root.fontSize, row.size);
        EXPECT_DOUBLE_EQ(*root.height, row.height);
        EXPECT_EQ(root.fontFamily, row.family);
        EXPECT_EQ(root.letterSpacing, kBase.letterSpacing) << "only size, height, colour and family apply";

        // The indexes are those of the helper, since these layouts put no chip into the
        // paragraph's own runs.
        const QList<InlineSpan> &runs = content->span().children;
        EXPECT_EQ(runs[0].style->color, root.color) << "a run with the base colour takes the layout's";
        EXPECT_EQ(runs[0].style->fontSize, root.fontSize);
        EXPECT_EQ(runs[1].style->fontWeight, 700) << "bold stays bold";
        EXPECT_EQ(runs[2].style->color, QColor::fromRgba(0xFFB91C1C)) << "a run's own colour stays";
    }
}

TEST(TagCallout, AFlowingParagraphOpensWithTheChipAndAGapAndWrapsBeneathThem)
{
    const std::unique_ptr<QWidget> callout = Build {}.callout(u"TIP"_s, paragraph());
    auto *flowing = widgetIn<RichParagraph>(*callout, u"callout-paragraph"_s);
    ASSERT_NE(flowing, nullptr);
    const QList<InlineSpan> &runs = flowing->span().children;
    // The chip, the gap and at least one run of text, in that order.
    ASSERT_GE(runs.size(), 3);
    auto *chipBox = dynamic_cast<InlineWidgetBox *>(runs[0].box.get());
    ASSERT_NE(chipBox, nullptr);
    EXPECT_EQ(chipBox->alignment(), InlineBox::Alignment::Top);
    auto *chip = dynamic_cast<CalloutIconChip *>(chipBox->widget());
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->icon(), MaterialIcons::lightbulbOutline);
    // The alpha 0xA6 is 166, and 166 / 255 is about 0.65.
    EXPECT_EQ(chip->iconColor(), QColor::fromRgba(0xA62E7D32)) << "the accent at 65 % in light mode";
    auto *gap = dynamic_cast<InlineSpacerBox *>(runs[1].box.get());
    ASSERT_NE(gap, nullptr);
    EXPECT_EQ(gap->alignment(), InlineBox::Alignment::Top);
    // The spacer is offered 100 pixels and still takes 12, so its width is fixed and does not grow
    // with the line.
    EXPECT_EQ(gap->layout(100).width(), 12);
    // The chip and the gap add no characters, so the text read back equals the text put in.
    EXPECT_EQ(spanText(runs), kLong + u" маңызды термин"_s);
    // This comes to 16.25, with the colour taken from the callout and not from the black base
    // style.
    EXPECT_EQ(flowing->span().style->fontSize, 20 * 0.8125);
    EXPECT_EQ(flowing->span().style->color, QColor::fromRgba(0xFF4B5563));

    const RichTextLayout &laidOut = flowing->layoutForWidth(300);
    ASSERT_GE(laidOut.lineCount(), 2);
    // Box rectangles follow the order of the runs, so the first one belongs to the chip.
    const QRectF chipRect = laidOut.boxRects().front();
    EXPECT_EQ(chipRect.top(), laidOut.lineRect(0).top()) << "the chip sits at the top of the first line";
    EXPECT_LT(laidOut.lineRect(1).left(), chipRect.right()) << "the second line runs beneath the chip";
}

TEST(TagCallout, OnlyTheTextCalloutGoesWithoutAChip)
{
    // The block rows use a bullet row as content, which is no paragraph and so takes the other way
    // of placing a chip. A tag without a style of its own still gets one chip.
    const struct {
        const char *name;
        QString tag;
        bool block;
        qsizetype chips;
    } rows[] = {
        {"text", u"TEXT"_s, false, 0},
        {"textBlock", u"TEXT"_s, true, 0},
        {"tip", u"TIP"_s, false, 1},
        {"tipBlock", u"TIP"_s, true, 1},
        {"unknownTag", u"GLOSSARY"_s, false, 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<QWidget> callout
            = Build {}.callout(row.tag, row.block ? bulletRow() : static_cast<QWidget *>(paragraph()));
        // chipsIn counts inline chips and child widgets alike, so one expected number serves both
        // placements.
        EXPECT_EQ(chipsIn(*callout).size(), row.chips);
    }
    const std::unique_ptr<QWidget> glossary = Build {}.callout(u"GLOSSARY"_s, paragraph());
    EXPECT_EQ(chipsIn(*glossary).front()->icon(), MaterialIcons::labelOutline);
    auto *card = dynamic_cast<DecoratedBox *>(glossary.get());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->options().outline->color(), QColor::fromRgba(0xFFCBD5E1)) << "the grey card's outline";
}

TEST(TagCallout, ABlockOfContentSitsInARowAfterTheChipInTheWritingDirection)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "ltr" : "rtl");
        QWidget *row = bulletRow();
        const std::unique_ptr<QWidget> callout = Build {.direction = direction}.callout(u"TIP"_s, row);
        EXPECT_EQ(callout->layoutDirection(), direction);
        layOut(*callout, 400);
        const QWidget *chip = widgetIn<QWidget>(*callout, u"callout-icon-chip"_s);
        ASSERT_NE(chip, nullptr);
        // The chip and the row may sit at different depths, so both are mapped into the callout's
        // coordinates before they are compared.
        const int chipX = chip->mapTo(callout.get(), QPoint(0, 0)).x();
        const int rowX = row->mapTo(callout.get(), QPoint(0, 0)).x();
        if (direction == Qt::LeftToRight)
            EXPECT_LT(chipX, rowX);
        else
            EXPECT_GT(chipX, rowX);
    }
}

TEST(TagCallout, DarkModeTonesPaleFillsAndTurnsDarkAccentsToTheTextColour)
{
    const Build dark {.dark = true};
    // The cast is to a reference, so a callout that is not a DecoratedBox throws and fails the
    // test. The temporary callout below lives until the end of its full expression, long enough
    // for the colour to be copied out.
    const auto firstStop = [](const QWidget &callout) {
        return dynamic_cast<const DecoratedBox &>(callout).options().decoration.gradient->stops.front().second.rgba();
    };
    // In the red channel the page has 0x11, which is 17, and the result is 0x2F, which is 47: 14 %
    // of the way from 17 towards a pale value of about 231.
    EXPECT_EQ(firstStop(*dark.callout(u"TIP"_s, paragraph())), 0xFF2F3742u) << "0xFF111827 blended 14 % to the fill";
    // The alpha 0x0F is 15 of 255, about 6 %, so the dark page already shows through and no
    // blending is needed.
    EXPECT_EQ(firstStop(*dark.callout(u"DEFINITION"_s, paragraph())), 0x0F6366F1u) << "a translucent fill stays";

    QPointer<RichParagraph> content = paragraph();
    const std::unique_ptr<QWidget> dialogue = dark.callout(u"DIALOGUE"_s, content);
    const MaterialIcon *icon = widgetIn<MaterialIcon>(*dialogue);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->icon(), MaterialIcons::chatBubbleOutline);
    EXPECT_EQ(icon->color(), QColor(Qt::white)) << "the accent 0xFF0F172A is too dark for the page";
    // The base style passed in is black even in dark mode, so this white matches the settings'
    // text colour, not the base.
    EXPECT_EQ(content->span().style->color, QColor(Qt::white));

    const std::unique_ptr<QWidget> quote = dark.callout(u"QUOTE"_s, paragraph());
    // The alpha 0x38 is 56, and 56 / 255 is about 0.22.
    EXPECT_EQ(widgetIn<QuoteMarkOverlay>(*quote)->color().rgba(), 0x382DD4BFu) << "the mark at 22 %";
}

TEST(TagCallout, FlatDrawingKeepsOnlyTheContentWithSpacing)
{
    QPointer<RichParagraph> content = paragraph();
    const std::unique_ptr<QWidget> callout = Build {.flat = true}.callout(u"TIP"_s, content);
    layOut(*callout, 300);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->parentWidget(), callout.get());
    // The paragraph takes the full width of 300 and leaves 12 pixels above and 12 below, hence the
    // 24 taken from the height.
    EXPECT_EQ(content->geometry(), QRect(0, 12, 300, callout->height() - 24));
    EXPECT_GT(content->height(), 0);
    EXPECT_TRUE(chipsIn(*callout).isEmpty());
    EXPECT_EQ(dynamic_cast<DecoratedBox *>(callout.get()), nullptr) << "no card";
    EXPECT_EQ(*content->span().style, kBase) << "the paragraph keeps its own style";
}

// The brackets show where the transform ran: around each cell and the caption on their own, after
// the text was split, and not once around the whole table.
TEST(TagCallout, ATableCalloutReadsTheUntransformedTextAndShowsItTransformed)
{
    // The transform hides the bars: a table read from transformed text would have no rows.
    const Build zaze {
        .transform = [](const QString &text) { return u"["_s + QString(text).replace(u'|', u'/') + u"]"_s; }};
    QPointer<RichParagraph> content = paragraph();
    const std::unique_ptr<QWidget> callout
        = zaze.callout(u"TABLE"_s, content, u"Бағалар\n| Тауар | Баға |\n| Шай | 500 |"_s);
    // The callout has taken ownership and deleted the paragraph, which is why the QPointer reads
    // as null.
    EXPECT_FALSE(content) << "the paragraph is not shown";
    const TableGrid *grid = widgetIn<TableGrid>(*callout);
    ASSERT_NE(grid, nullptr);
    // The first line has no bars, so it becomes the caption and is not counted as a row.
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->cell(0, 0)->sourceText(), u"[Тауар]"_s);
    EXPECT_EQ(grid->cell(1, 1)->sourceText(), u"[500]"_s);
    EXPECT_EQ(widgetIn<ZazeText>(*callout, u"table-caption"_s)->sourceText(), u"[Бағалар]"_s);
    EXPECT_EQ(grid->cell(0, 0)->baseStyle()->fontWeight, 700);
    // Both fills are faint: alpha 0x08 is about 3 % and 0x03 about 1 %, so the header stands out
    // only slightly from the body.
    EXPECT_EQ(grid->rowFill(0), QColor::fromRgba(0x08111827)) << "the header row";
    EXPECT_EQ(grid->rowFill(1), QColor::fromRgba(0x03F3F4F6)) << "the first body row";
    const auto *card = dynamic_cast<DecoratedBox *>(callout.get());
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->options().decoration.color.has_value());
    EXPECT_EQ(card->options().decoration.border->color, QColor::fromRgba(0x1A111827)) << "the grid colour";
}

TEST(TagCallout, AFlatTableHasNoFillsAndTheStylesBorder)
{
    const std::unique_ptr<QWidget> callout
        = Build {.flat = true}.callout(u"TABLE"_s, paragraph(), u"| A | B |\n| 1 | 2 |\n| 3 | 4 |"_s);
    const auto *card = dynamic_cast<DecoratedBox *>(callout.get());
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->options().decoration.color.has_value());
    EXPECT_FALSE(card->options().decoration.gradient.has_value());
    // Flat drawing drops the fill and the gradient but keeps the outline, at alpha 0x1A, about 10
    // %.
    EXPECT_EQ(card->options().decoration.border->color, QColor::fromRgba(0x1A111827)) << "TABLE's border colour";
    const TableGrid *grid = widgetIn<TableGrid>(*callout);
    ASSERT_NE(grid, nullptr);
    // The header is row 0 and is included, since it has a fill of its own when the drawing is not
    // flat.
    for (int row = 0; row < grid->rowCount(); ++row)
        EXPECT_FALSE(grid->rowFill(row).has_value()) << row;
}

TEST(TagCallout, ATableCalloutWithoutRowsTakesNoSpaceAndHidesItsParagraph)
{
    // Flat and normal drawing must agree here: both delete the paragraph and leave an empty
    // widget.
    for (const bool flat : {false, true}) {
        QPointer<RichParagraph> content = paragraph();
        const std::unique_ptr<QWidget> callout = Build {.flat = flat}.callout(u"TABLE"_s, content, u"Кесте жоқ"_s);
        EXPECT_FALSE(content);
        EXPECT_EQ(callout->sizeHint(), QSize(0, 0));
        // A size hint of zero alone would still let a layout stretch the widget; the maximum size
        // rules that out.
        EXPECT_EQ(callout->maximumSize(), QSize(0, 0)) << "no layout gives it room";
    }
}

TEST(TagCallout, TheSubheadingPinAndStartBorderFollowTheDirection)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "ltr" : "rtl");
        QPointer<RichParagraph> content = paragraph(u"Тарау"_s);
        const std::unique_ptr<QWidget> callout = Build {.direction = direction}.callout(u"SUBHEADING"_s, content);
        layOut(*callout, 400);
        const MaterialIcon *pin = widgetIn<MaterialIcon>(*callout);
        ASSERT_NE(pin, nullptr);
        // QRect::right() is left + width - 1, the last pixel inside, which is why the sums below
        // add or take away 1.
        const QRect pinRect(pin->mapTo(callout.get(), QPoint(0, 0)), pin->size());
        const QRect textRect(content->mapTo(callout.get(), QPoint(0, 0)), content->size());
        // Padding 18 and the 4-pixel border on the start side, 18 on the end side.
        if (direction == Qt::LeftToRight) {
            // 18 of padding and 4 of border make 22, and the text starts 12 pixels after the pin
            // ends.
            EXPECT_EQ(pinRect.left(), 22);
            EXPECT_EQ(textRect.left(), pinRect.right() + 1 + 12);
            // At a width of 400 the text's last pixel is 381, as 400 - 1 - 381 is 18.
            EXPECT_EQ(callout->width() - 1 - textRect.right(), 18);
        } else {
            // The mirror image of the other branch: at a width of 400 the pin's last pixel is 377,
            // and the text ends 12 pixels before the pin begins.
            EXPECT_EQ(callout->width() - 1 - pinRect.right(), 22);
            EXPECT_EQ(textRect.right() + 1 + 12, pinRect.left());
            EXPECT_EQ(textRect.left(), 18);
        }
    }
}

} // namespace
