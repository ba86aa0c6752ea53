/*
 * Builds real segment widgets and inspects the tree that comes out: headings, callout banners,
 * bullets, boxes and paragraphs. A helper makes a segment from its fields, then others look up
 * parts by object name and dynamic type. Inline callout cards are held in the paragraph's spans,
 * so they are gathered by walking its runs. The last test draws a whole segment in both light and
 * dark mode.
 */
#include "app/models/segments/tag_callout_styles.h"
#include "app/shell/widget_snapshot.h"
#include "app/widgets/rich_text/inline_widget_box.h"
#include "app/widgets/rich_text/rich_paragraph.h"
#include "app/widgets/segments/decorated_box.h"
#include "app/widgets/segments/heading_card.h"
#include "app/widgets/segments/rich_text_segment.h"
#include "tests/support/qstring_printer.h"

#include <QLayout>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Sets colours and look but neither font size nor direction, so sizes and indents checked below
// come from the defaults of the settings. The caller owns the widget, and the pointers looked up
// in it are valid only while it lives.
std::unique_ptr<RichTextSegment> view(SegmentFields fields, bool flat = false, bool dark = false)
{
    RichTextSegmentOptions options;
    options.render.settings = {.isDarkMode = dark,
        .textColor = dark ? Qt::white : Qt::black,
        .backgroundColor = QColor::fromRgba(dark ? 0xFF111827 : 0xFFFFFFFF)};
    options.render.flatRendering = flat;
    return std::make_unique<RichTextSegment>(Segment(std::move(fields)), options);
}

// The inline callout cards of a paragraph, in order: they live in its spans, not among its children.
QList<QWidget *> cardsOf(const RichParagraph &paragraph)
{
    QList<QWidget *> cards;
    for (const StyledRun &run : flattenSpans({paragraph.span()})) {
        // Runs of plain text have no box; the cast then gives null and they are skipped.
        if (const auto *box = dynamic_cast<const InlineWidgetBox *>(run.box.get())) {
            // A paragraph can embed widgets that are not callout cards, so the object name
            // decides.
            if (box->widget()->objectName() == u"inline-callout")
                cards += box->widget();
        }
    }
    return cards;
}

// The first descendant of a class: these widgets have no meta-object of their own, so findChild cannot tell them.
template<typename T>
T *descendant(const QWidget &root, const QString &name = {})
{
    // The default name is a null string, which findChildren takes as matching all names, so the
    // type alone decides then.
    for (QWidget *child : root.findChildren<QWidget *>(name)) {
        if (auto *typed = dynamic_cast<T *>(child))
            return typed;
    }
    return nullptr;
}

// The same search without a name, collecting the matches in the order findChildren gives them.
template<typename T>
QList<T *> descendants(const QWidget &root)
{
    QList<T *> out;
    for (QWidget *child : root.findChildren<QWidget *>()) {
        if (auto *typed = dynamic_cast<T *>(child))
            out += typed;
    }
    return out;
}

QString labelOf(const QString &tag)
{
    return TagCalloutStyles::forTag(tag).label;
}

} // namespace

TEST(RichTextSegment, HeadingCardsAndTheSubheadingBanner)
{
    const auto heading = view({.type = u"paragraph"_s, .text = u"## Тарау"_s});
    // The named box is found first and the card is looked up inside it, so the check also covers
    // the nesting.
    const auto *card = descendant<DecoratedBox>(*heading, u"segment-heading"_s);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(descendant<HeadingCard>(*card)->barColor(), QColor::fromRgba(0xFF00ACC1));
    EXPECT_EQ(card->options().margin, QMargins(0, 20, 0, 20));
    EXPECT_EQ(descendant<RichParagraph>(*heading, u"segment-heading-text"_s)->textAlign(), TextAlign::Center);

    // Under the SUBHEADING tag the same text must give the callout banner and no heading box,
    // while the paragraph still loses its hash signs.
    const auto banner = view({.type = u"paragraph [!SUBHEADING]"_s, .text = u"## Тарау"_s});
    EXPECT_EQ(banner->findChild<QWidget *>(u"segment-heading"_s), nullptr);
    ASSERT_NE(banner->findChild<QWidget *>(u"segment-callout"_s), nullptr);
    ASSERT_NE(banner->paragraph(), nullptr);
    EXPECT_EQ(spanText({banner->paragraph()->span()}), u"Тарау"_s);
}

TEST(RichTextSegment, InlineCalloutCardsSitInTheParagraph)
{
    const auto kazakh = view({.type = u"paragraph"_s, .text = u"Алдында [Кеңес]a[/кеңес] соңында"_s});
    ASSERT_NE(kazakh->paragraph(), nullptr);
    const QList<QWidget *> cards = cardsOf(*kazakh->paragraph());
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0]->property("calloutTag").toString(), u"TIP"_s);
    // The card contributes no text, so the spaces before and after it stand side by side.
    EXPECT_EQ(spanText({kazakh->paragraph()->span()}), u"Алдында  соңында"_s);

    // Opening and closing names differ, so no card is made; both markers are dropped and the text
    // between them is kept.
    const auto mismatched = view({.type = u"paragraph"_s, .text = u"x [TIP]a[/NOTE] y"_s});
    EXPECT_TRUE(cardsOf(*mismatched->paragraph()).isEmpty());
    EXPECT_EQ(spanText({mismatched->paragraph()->span()}), u"x a y"_s);

    // Blank content gives no card either, and its blank disappears with the markers: what remains
    // is the one space that stood before them.
    const auto empty = view({.type = u"paragraph"_s, .text = u"x [TIP] [/TIP]y"_s});
    EXPECT_TRUE(cardsOf(*empty->paragraph()).isEmpty());
    EXPECT_EQ(spanText({empty->paragraph()->span()}), u"x y"_s);
}

TEST(RichTextSegment, CalloutsOnlyGiveTheirCardsInsideTheSegmentsCallout)
{
    const auto two = view({.type = u"paragraph"_s, .text = u"[TIP]a[/TIP] [NOTE]b[/NOTE]"_s});
    ASSERT_NE(two->findChild<QWidget *>(u"segment-callout"_s), nullptr); // the leading token tags it TIP
    ASSERT_NE(two->paragraph(), nullptr);
    // Although the first token also tags the whole segment, both callouts keep their cards, in
    // text order. NOTE carries the label of INFO, and the space between the two callouts is not
    // shown.
    const QList<QWidget *> cards = cardsOf(*two->paragraph());
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0]->property("calloutLabel").toString(), labelOf(u"TIP"_s));
    EXPECT_EQ(cards[1]->property("calloutLabel").toString(), labelOf(u"INFO"_s));
    EXPECT_EQ(spanText({two->paragraph()->span()}), QString());

    // A single callout around the entire text is shown as the segment's own, with its words in the
    // paragraph and no second card inside.
    const auto whole = view({.type = u"paragraph"_s, .text = u"[TIP]Мәтін[/TIP]"_s});
    ASSERT_NE(whole->findChild<QWidget *>(u"segment-callout"_s), nullptr);
    EXPECT_TRUE(cardsOf(*whole->paragraph()).isEmpty());
    EXPECT_EQ(spanText({whole->paragraph()->span()}), u"Мәтін"_s);
}

TEST(RichTextSegment, InlineCalloutElements)
{
    const auto segment = view({.type = u"paragraph"_s, .text = u"x"_s});
    const TextStyle style {.color = QColor(Qt::black), .fontSize = 20};
    // The builder returns a bare widget without a parent, so the test takes ownership to have it
    // deleted.
    std::unique_ptr<QWidget> card(segment->buildInlineCalloutWidget(u"NOTE"_s, u"Маңызды **сөз**"_s, style));
    EXPECT_EQ(card->objectName(), u"inline-callout"_s);
    EXPECT_EQ(card->layout()->contentsMargins(), QMargins(0, 8, 0, 8));
    const auto *box = descendant<DecoratedBox>(*card);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->options().padding, QMargins(14, 12, 14, 12));
    EXPECT_EQ(box->options().decoration.radius, 16);
    const auto *paragraph = descendant<RichParagraph>(*card, u"callout-paragraph"_s);
    ASSERT_NE(paragraph, nullptr); // the icon chip flows into the first line
    EXPECT_EQ(paragraph->textAlign(), TextAlign::Justify);
    // The card chooses its own text size, 16.25, rather than the 20 of the style handed in.
    EXPECT_DOUBLE_EQ(*paragraph->span().style->fontSize, 16.25);

    // In the flat look the card has no decorated box, and a POEM starts at the leading edge where
    // the NOTE above is justified.
    const auto flat = view({.type = u"paragraph"_s, .text = u"x"_s}, true);
    std::unique_ptr<QWidget> plain(flat->buildInlineCalloutWidget(u"POEM"_s, u"Өлең"_s, style));
    EXPECT_EQ(descendant<DecoratedBox>(*plain), nullptr);
    EXPECT_EQ(descendant<RichParagraph>(*plain)->textAlign(), TextAlign::Start);

    // A list item goes without a box even in the decorated look; its bullet is text, the first
    // child of the first paragraph's span.
    std::unique_ptr<QWidget> item(segment->buildInlineCalloutWidget(u"LIST_DOT"_s, u"тармақ"_s, style));
    EXPECT_EQ(descendant<DecoratedBox>(*item), nullptr);
    EXPECT_EQ(descendants<RichParagraph>(*item).first()->span().children.first().text, u"• "_s);
}

TEST(RichTextSegment, ListItemsGetABulletAndBoxesTheirClass)
{
    // For a segment that is itself a list item the bullet is a separate widget, and the first line
    // is not indented; the body paragraph below gets 40.
    const auto item = view({.type = u"paragraph [!LIST_DOT]"_s, .text = u"Тармақ"_s});
    EXPECT_NE(item->findChild<QWidget *>(u"segment-bullet"_s), nullptr);
    EXPECT_EQ(item->paragraph()->firstLineIndent(), 0);

    const auto body = view({.type = u"paragraph"_s, .text = u"Мәтін"_s});
    EXPECT_EQ(body->paragraph()->firstLineIndent(), 40);
    const auto *box = descendant<DecoratedBox>(*body, u"segment-box"_s);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->options().margin, QMargins(0, 0, 0, 16));
    EXPECT_EQ(box->options().padding, QMargins(16, 16, 16, 16));
}

TEST(RichTextSegment, DrawsInEitherLook)
{
    for (const bool dark : {false, true}) {
        const auto segment
            = view({.type = u"paragraph"_s, .text = u"Алдында [TIP]Кеңес мәтіні[/TIP] соңында, [B]қалың[/B] сөз."_s},
                false, dark);
        // No reference picture is compared: the check is that drawing completes and that, at a
        // width of 400, the result is more than 80 high.
        const QImage image = renderWidgetImage(*segment, 400, 1);
        EXPECT_GT(image.height(), 80);
    }
}
