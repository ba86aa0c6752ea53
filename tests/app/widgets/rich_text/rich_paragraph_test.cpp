/*
 * Checks the layout and painting of RichParagraph, from line breaks and direction to inline boxes
 * and odd font sizes. Most tests wrap spans in a Paragraph, set its options and then ask for the
 * layout at a width, reading line, character and box rectangles from it. Painting is checked by
 * rendering the widget to an image and looking for exact colours. Text metrics depend on the
 * installed fonts, so positions are compared with a tolerance or with each other, and exact
 * numbers are kept for what the style or a box dictates.
 */
#include "app/models/segments/html_rich_text_parser.h"
#include "app/models/segments/inline_spacer_box.h"
#include "app/shell/widget_snapshot.h"
#include "app/widgets/rich_text/inline_widget_box.h"
#include "app/widgets/rich_text/rich_paragraph.h"
#include "tests/support/qstring_printer.h"

#include <QPainter>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Expected heights below are worked out from the font size of 20, so changing it changes them too.
const TextStyle kBase {.color = QColor::fromRgba(0xFF202020),
    .fontSize = 20,
    .fontFamily = u"Noto Sans"_s,
    .fontFamilyFallback = QStringList {u"Noto Naskh Arabic"_s}};
// Long enough to need several lines at 300. Its first letter is its only capital Б, which the
// indent test relies on to find the start of the text.
const QString kLongText = u"Бұл мәтін бірнеше жолға бөлінетіндей ұзын болуы керек, сондықтан сөздер көп."_s;

struct Paragraph {
    RichParagraph widget;

    explicit Paragraph(QList<InlineSpan> spans, TextStyle style = kBase) { widget.setSpans(std::move(spans), style); }
    const RichTextLayout &at(int width) { return widget.layoutForWidth(width); }
};

// Compares all four channels exactly, so a blended edge pixel doesn't count: the colour must fill
// at least one whole pixel.
bool hasColour(const QImage &image, QRgb wanted)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == wanted)
                return true;
        }
    }
    return false;
}

TEST(RichParagraph, LineCountFollowsBreaksWrappingAndTheLimit)
{
    // An unset maxLines means no limit. The flag for exceeding it is expected only when lines were
    // really cut, not when the text just fills the limit.
    const struct {
        const char *name;
        QString text;
        int width;
        std::optional<int> maxLines;
        bool softWrap;
        int lines;
        bool exceeded;
        bool atLeast = false; // the exact count depends on the font
    } rows[] = {
        {"explicitBreaks", u"a\nb\nc"_s, 400, std::nullopt, true, 3, false},
        {"limitCutsBreaks", u"a\nb\nc"_s, 400, 2, true, 2, true},
        {"limitNotReached", u"a\nb"_s, 400, 2, true, 2, false},
        {"wideEnough", u"one two"_s, 400, std::nullopt, true, 1, false},
        {"wrapsWhenNarrow", u"one two"_s, 40, std::nullopt, true, 2, false},
        {"noSoftWrap", u"one two"_s, 40, std::nullopt, false, 1, false},
        {"longWordBreaksAnywhere", u"ааааааааааааааааааа"_s, 60, std::nullopt, true, 2, false, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Paragraph paragraph({InlineSpan::plain(row.text)});
        paragraph.widget.setMaxLines(row.maxLines);
        paragraph.widget.setSoftWrap(row.softWrap);
        const RichTextLayout &layout = paragraph.at(row.width);
        // How many letters fit into 60 pixels varies with the font, so the long word only has to
        // break at all.
        if (row.atLeast)
            EXPECT_GE(layout.lineCount(), row.lines);
        else
            EXPECT_EQ(layout.lineCount(), row.lines);
        EXPECT_EQ(layout.didExceedMaxLines(), row.exceeded);
    }
}

TEST(RichParagraph, LineHeightIsAMultipleOfTheFontSize)
{
    TextStyle tall = kBase;
    // The line height is 2 × 20 = 40, so two lines make 80 and the second starts at 40.
    tall.height = 2;
    Paragraph paragraph({InlineSpan::plain(u"a\nb"_s)}, tall);
    EXPECT_NEAR(paragraph.widget.heightForWidth(300), 80, 1);
    EXPECT_NEAR(paragraph.at(300).lineRect(1).top(), 40, 0.01);
}

TEST(RichParagraph, FirstLineIndentMovesOnlyTheFirstLineFromTheStartEdge)
{
    const int width = 300;
    const qreal indent = 40;
    const struct {
        const char *name;
        Qt::LayoutDirection direction;
    } rows[] = {{"leftToRight", Qt::LeftToRight}, {"rightToLeft", Qt::RightToLeft}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Paragraph paragraph({InlineSpan::plain(kLongText)});
        paragraph.widget.setTextDirection(row.direction);
        paragraph.widget.setFirstLineIndent(indent);
        const RichTextLayout &layout = paragraph.at(width);
        ASSERT_GE(layout.lineCount(), 2);
        // The indent is laid out as a box ahead of the text and takes up characters of its own, so
        // the first letter isn't at index 0 and has to be searched for.
        const int first = int(layout.text().indexOf(u'Б'));
        const QRectF firstChar = layout.characterRect(first);
        // No box was added by the test, so the first one is the indent.
        const QRectF box = layout.boxRects().value(0);
        EXPECT_NEAR(box.width(), indent, 0.01);
        // The start edge is 0 on the left or 300 on the right, and the second line has to reach it
        // without an indent.
        if (row.direction == Qt::LeftToRight) {
            EXPECT_NEAR(firstChar.left(), indent, 1);
            EXPECT_NEAR(layout.lineRect(1).left(), 0, 1);
        } else {
            EXPECT_NEAR(firstChar.right(), width - indent, 1);
            EXPECT_NEAR(layout.lineRect(1).right(), width, 1);
        }
    }
}

TEST(RichParagraph, DirectionOrdersMixedScriptRuns)
{
    const struct {
        const char *name;
        Qt::LayoutDirection direction;
        bool latinOnLeft;
    } rows[] = {{"leftToRight", Qt::LeftToRight, true}, {"rightToLeft", Qt::RightToLeft, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Paragraph paragraph({InlineSpan::plain(u"abc"_s), InlineSpan::plain(u" "_s), InlineSpan::plain(u"ٵٶٷ"_s)});
        paragraph.widget.setTextDirection(row.direction);
        const RichTextLayout &layout = paragraph.at(400);
        const qreal latin = layout.characterRect(0).center().x();
        // Index 4 is the first Arabic letter: "abc" takes 0 to 2 and the space 3.
        const qreal zaze = layout.characterRect(4).center().x();
        EXPECT_EQ(latin < zaze, row.latinOnLeft);
    }
}

TEST(RichParagraph, RightToLeftNumbersReadLeftToRightWhateverTheirSpans)
{
    // The rows split the numbers differently: all in one element, across a bold element, and up
    // against a box. The visual order must come out the same, since a reader sees one number
    // either way.
    const auto box = std::make_shared<InlineSpacerBox>(QSizeF(24, 10));
    const struct {
        const char *name;
        QList<InlineSpan> spans;
    } rows[] = {
        {"htmlFragment", HtmlRichTextParser::parseHtml(u"<span>باعاسى 125 500 تەڭگە، 1 234 567</span>"_s, kBase)},
        {"numberAcrossElements", HtmlRichTextParser::parseHtml(u"باعاسى <b>125</b> 500 تەڭگە، 1 234 567"_s, kBase)},
        {"numbersTouchingABox",
            {InlineSpan::plain(u"باعاسى 125 500"_s), InlineSpan::embedded(box),
                InlineSpan::plain(u"تەڭگە، 1 234 567"_s)}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Paragraph paragraph(row.spans);
        paragraph.widget.setTextDirection(Qt::RightToLeft);
        // Wide enough for a single line, which the next check insists on: x positions on different
        // lines couldn't be compared.
        const RichTextLayout &layout = paragraph.at(2000);
        ASSERT_EQ(layout.lineCount(), 1);
        const QString text = layout.text();
        // The middle digit of a group: a cursor at the edge of a run sits on either side of it.
        auto x = [&](const QString &group) {
            const qsizetype at = text.indexOf(group);
            // EXPECT and not ASSERT, because the lambda returns a value and gtest's ASSERT macros
            // only work in functions returning void.
            EXPECT_GE(at, 0) << group.toStdString();
            return layout.characterRect(int(at) + 1).center().x();
        };
        // Within a number the groups run left to right, so 125 stands left of 500 even though the
        // paragraph runs the other way.
        EXPECT_LT(x(u"125"_s), x(u"500"_s)) << text.toStdString();
        EXPECT_LT(x(u"234"_s), x(u"567"_s));
        EXPECT_GT(x(u"500"_s), x(u"567"_s)) << "the first number read stays to the right";
        // Three spans alone don't identify the box row, as the text around a bold element may also
        // come to three; the middle one has to be embedded.
        if (row.spans.size() == 3 && row.spans[1].isEmbedded()) {
            ASSERT_EQ(layout.boxRects().size(), 1);
            EXPECT_EQ(layout.boxRects().first().size(), QSizeF(24, 10));
            EXPECT_TRUE(text.contains(u"\u200B\u200B"_s)) << "a box keeps its two characters together";
        }
    }
}

TEST(RichParagraph, DirectionDefaultsToTheWidgetsOwn)
{
    Paragraph paragraph({InlineSpan::plain(u"abc"_s)});
    paragraph.widget.setTextAlign(TextAlign::Start);
    // No text direction is set yet, so Start follows the widget's layout direction and the line
    // ends at the right edge, 300.
    paragraph.widget.setLayoutDirection(Qt::RightToLeft);
    EXPECT_NEAR(paragraph.at(300).lineRect(0).right(), 300, 1);
    // The widget's layout direction is still right to left, so this shows that an explicit text
    // direction wins over it.
    paragraph.widget.setTextDirection(Qt::LeftToRight);
    EXPECT_NEAR(paragraph.at(300).lineRect(0).left(), 0, 1);
}

TEST(RichParagraph, AlignmentPlacesShortLines)
{
    const struct {
        const char *name;
        TextAlign align;
        Qt::LayoutDirection direction;
        // A code rather than a plain position, as the line's width depends on the font: 0 is the
        // left edge, -1 flush right and -2 centred.
        qreal left;
    } rows[] = {
        {"left", TextAlign::Left, Qt::RightToLeft, 0},
        {"rightInLeftToRight", TextAlign::Right, Qt::LeftToRight, -1},
        {"startInRightToLeft", TextAlign::Start, Qt::RightToLeft, -1},
        {"endInRightToLeft", TextAlign::End, Qt::RightToLeft, 0},
        {"center", TextAlign::Center, Qt::LeftToRight, -2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Paragraph paragraph({InlineSpan::plain(u"abc"_s)});
        paragraph.widget.setTextAlign(row.align);
        paragraph.widget.setTextDirection(row.direction);
        const QRectF line = paragraph.at(300).lineRect(0);
        const qreal expected = row.left == -1 ? 300 - line.width() : row.left == -2 ? (300 - line.width()) / 2 : 0;
        EXPECT_NEAR(line.left(), expected, 1);
    }
}

TEST(RichParagraph, EllipsisLeavesRoomOnTheLastLine)
{
    for (const auto overflow : {RichTextLayout::Overflow::Clip, RichTextLayout::Overflow::Ellipsis}) {
        SCOPED_TRACE(int(overflow));
        Paragraph paragraph({InlineSpan::plain(kLongText)});
        paragraph.widget.setMaxLines(1);
        paragraph.widget.setOverflow(overflow);
        const RichTextLayout &layout = paragraph.at(300);
        EXPECT_EQ(layout.lineCount(), 1);
        EXPECT_TRUE(layout.didExceedMaxLines());
        if (overflow == RichTextLayout::Overflow::Ellipsis) {
            // An estimate: a QFont given just a family has the default size and not the
            // paragraph's 20. The line therefore only has to stop half this width short of 300.
            const qreal ellipsis = QFontMetricsF(QFont(u"Noto Sans"_s)).horizontalAdvance(u"…"_s);
            EXPECT_LE(layout.lineRect(0).right(), 300 - ellipsis / 2);
        }
    }
}

TEST(RichParagraph, InlineBoxesTakeTheirSizeAndAlignToTheLine)
{
    const struct {
        const char *name;
        InlineBox::Alignment alignment;
    } rows[] = {{"baseline", InlineBox::Alignment::Baseline}, {"top", InlineBox::Alignment::Top},
        {"middle", InlineBox::Alignment::Middle}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Paragraph paragraph({InlineSpan::plain(u"ab"_s),
            InlineSpan::embedded(std::make_shared<InlineSpacerBox>(QSizeF(30, 60), row.alignment)),
            InlineSpan::plain(u"cd"_s)});
        const RichTextLayout &layout = paragraph.at(400);
        ASSERT_EQ(layout.boxRects().size(), 1);
        const QRectF box = layout.boxRects().first();
        const QRectF line = layout.lineRect(0);
        EXPECT_EQ(box.size(), QSizeF(30, 60));
        // The box is three times as tall as the font size, so the line has to grow to hold it.
        EXPECT_GE(line.height(), 60);
        EXPECT_NEAR(box.left(), layout.characterRect(1).right(), 1); // after "ab"
        // The box occupies characters in the layout's text, so the index of "c" is looked up
        // instead of counted from the spans.
        EXPECT_NEAR(layout.characterRect(int(layout.text().indexOf(u'c'))).left(), box.right(), 1);
        // The box is the tallest thing on its line: on the baseline or at the top it starts the line.
        if (row.alignment == InlineBox::Alignment::Middle) {
            EXPECT_NEAR(box.center().y(), line.center().y(), 0.01);
        } else {
            EXPECT_NEAR(box.top(), line.top(), 0.01);
        }
    }
}

TEST(RichParagraph, PaintsBackgroundsAndDecorationsInTheirColours)
{
    TextStyle marked = kBase;
    marked.backgroundColor = QColor::fromRgba(0xFFFF0000);
    TextStyle underlined = kBase;
    underlined.decoration = TextStyle::Decorations(TextStyle::Decoration::Underline);
    underlined.decorationColor = QColor::fromRgba(0xFF0000FF);
    underlined.decorationThickness = 3;
    Paragraph paragraph({InlineSpan::plain(u"marked"_s, marked), InlineSpan::plain(u" "_s),
        InlineSpan::plain(u"underlined"_s, underlined)});
    const QImage image = renderWidgetImage(paragraph.widget, 400);
    EXPECT_EQ(image.size(), QSize(400, paragraph.widget.heightForWidth(400)));
    EXPECT_TRUE(hasColour(image, 0xFFFF0000));
    EXPECT_TRUE(hasColour(image, 0xFF0000FF));
    // Rendered again on black, as the underline must keep its own colour whatever lies behind it.
    EXPECT_TRUE(hasColour(renderWidgetImage(paragraph.widget, 400, 1, Qt::black), 0xFF0000FF));
}

} // namespace

TEST(RichParagraph, WidgetBoxesAreDrawnWhereTheyFallInTheText)
{
    auto chip = std::make_unique<QWidget>();
    chip->setFixedSize(24, 18);
    // Without this a plain QWidget wouldn't fill itself with the Window colour set below, and
    // there would be nothing to find in the image.
    chip->setAutoFillBackground(true);
    QPalette palette = chip->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(0xFF00AA00));
    chip->setPalette(palette);
    // Ownership of the chip passes to the box here, so chip is null from now on.
    Paragraph paragraph({InlineSpan::plain(u"до "_s),
        InlineSpan::embedded(std::make_shared<InlineWidgetBox>(std::move(chip), InlineBox::Alignment::Top)),
        InlineSpan::plain(u" кейін"_s)});
    paragraph.widget.setTextDirection(Qt::RightToLeft);
    const QImage image = renderWidgetImage(paragraph.widget, 300);
    // The image was rendered at the same width of 300 and without scaling, so layout positions
    // serve directly as pixel positions.
    const QRectF box = paragraph.at(300).boxRects().value(0);
    EXPECT_EQ(box.size(), QSizeF(24, 18));
    EXPECT_EQ(image.pixel(box.center().toPoint()), 0xFF00AA00);
    // Makes sure that the line goes on for more than 3 pixels under the box; otherwise the white
    // pixel checked next would prove nothing about the alignment.
    ASSERT_GT(paragraph.at(300).lineRect(0).bottom(), box.bottom() + 3);
    EXPECT_EQ(image.pixel(QPoint(int(box.center().x()), int(box.bottom()) + 3)), 0xFFFFFFFF); // top-aligned
}

// A box that draws itself in its paint event, as icon chips do.
class PaintedBox : public QWidget {
public:
    PaintedBox() { setFixedSize(20, 16); }

protected:
    // The temporary painter lives until the end of this statement, so painting is finished before
    // the event handler returns.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor::fromRgba(0xFFAA0055)); }
};

TEST(RichParagraph, WidgetBoxesThatPaintThemselvesAreDrawnInsideOtherWidgets)
{
    // Fixed: a box rendered onto the painter of a paragraph that was itself drawn as a child drew nothing of its
    // paint event.
    QWidget card;
    auto *paragraph = new RichParagraph;
    paragraph->setSpans({InlineSpan::plain(u"мәтін "_s),
                            InlineSpan::embedded(std::make_shared<InlineWidgetBox>(std::make_unique<PaintedBox>()))},
        kBase);
    auto *column = new QVBoxLayout(&card);
    column->setContentsMargins(10, 10, 10, 10);
    // Adding it to the card's layout makes the paragraph a child of the card, which then deletes
    // it.
    column->addWidget(paragraph);
    const QImage image = renderWidgetImage(card, 300, 2);
    // Layout positions are relative to the paragraph, so the margins of 10 move them into the
    // card's coordinates.
    const QRectF box = paragraph->layoutForWidth(paragraph->width()).boxRects().value(0).translated(10, 10);
    // The image has two pixels per unit: a centre at (60, 20) in the card is pixel (120, 40).
    EXPECT_EQ(image.pixel((box.center() * 2).toPoint()), 0xFFAA0055);
}

TEST(RichParagraph, SizeHintIsTheUnwrappedParagraphAndLeavesLayoutsAtAWidthIntact)
{
    Paragraph paragraph({InlineSpan::plain(kLongText + u"\nб"_s),
        InlineSpan::embedded(std::make_shared<InlineSpacerBox>(QSizeF(30, 60)))});
    // Kept as a number before the size hint is asked for, so that the later count is compared with
    // the state before it.
    const int wrapped = paragraph.at(300).lineCount();
    // The text has one explicit break, so more than two lines means that it really wraps at 300.
    ASSERT_GT(wrapped, 2);
    const QSize hint = paragraph.widget.sizeHint();
    EXPECT_EQ(paragraph.at(300).lineCount(), wrapped) << "laid out at 300 again after the size hint";
    EXPECT_EQ(paragraph.at(300).size().width(), 300);
    EXPECT_EQ(hint.height(), paragraph.widget.heightForWidth(hint.width())) << "nothing wraps at the hint's width";
    // At the hinted width only the explicit break is left, which makes two lines.
    EXPECT_EQ(paragraph.at(hint.width()).lineCount(), 2);
}

// Heights come from content and are returned as int, while these products are about 2e301 and
// 1.5e300. Converting such a double to int is undefined in C++, so the value has to be limited
// first; the test asks only that the result is positive.
TEST(RichParagraph, HugeLineHeightsFromContentGiveAPositiveHeight)
{
    TextStyle tall = kBase;
    tall.height = 1e300;
    TextStyle huge = kBase;
    // Here the font size itself is huge, not just the multiplier, so both factors of the line
    // height are covered.
    huge.fontSize = 1e300;
    huge.height = 1.5;
    const struct {
        const char *name;
        TextStyle style;
    } rows[] = {{"lineHeight", tall}, {"fontSizeWithLineHeight", huge}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Paragraph paragraph({InlineSpan::plain(u"a\nb"_s)}, row.style);
        EXPECT_GT(paragraph.widget.heightForWidth(300), 0);
        EXPECT_GT(paragraph.widget.sizeHint().height(), 0);
    }
}
