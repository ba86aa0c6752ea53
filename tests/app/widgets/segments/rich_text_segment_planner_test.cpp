/*
 * Checks the plan that turns a segment's fields and the render options into spans, styles,
 * alignment and box values, without creating a widget. Each test fills in segment fields, runs
 * them through a fresh planner and reads the resulting plan. The expected numbers rest on the
 * shared base settings, mainly the font size of 20. The later tests plug in their own callbacks
 * for HTML parsing, text transformation and karaoke marking, to show when the planner calls them
 * and what it does with their results.
 */
#include "app/models/segments/inline_callout_box.h"
#include "app/models/segments/tag_callout_styles.h"
#include "app/theme/app_fonts.h"
#include "app/widgets/segments/rich_text_segment_planner.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/text_style_printer.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// The inputs a test may vary; what it leaves out keeps a default of light mode, decorated look, no
// explicit direction and empty callbacks. Designated initialisers must name the fields in this
// order, so a new field has to be placed with the existing uses in mind.
struct Inputs {
    bool dark = false;
    bool flat = false;
    std::optional<Qt::LayoutDirection> direction {};
    SegmentRenderOptions::TextTransform transform {};
    RichTextSegmentOptions::HtmlParser parseHtml {};

    RichTextSegmentOptions options() const
    {
        RichTextSegmentOptions options;
        // The font size of 20 is what relative lengths are measured against: an indent of 2em
        // comes out as 2 × 20 = 40. Changing it shifts the expected sizes and indents throughout
        // these tests.
        options.render.settings = {.fontSize = 20,
            .lineHeight = 1.7,
            .isDarkMode = dark,
            .textColor = dark ? Qt::white : Qt::black,
            .backgroundColor = QColor::fromRgba(dark ? 0xFF111827 : 0xFFFFFFFF)};
        options.render.textDirection = direction;
        options.render.textTransform = transform;
        options.render.flatRendering = flat;
        options.parseHtml = parseHtml;
        return options;
    }
    // Builds the segment, the options and the planner anew on each call, so one Inputs value can
    // plan several segments without state passing between them.
    RichTextSegmentPlan plan(SegmentFields fields) const
    {
        return RichTextSegmentPlanner(Segment(std::move(fields)), options()).plan();
    }
};

// Alignment comes first because most callers vary it; an empty optional means the segment says
// nothing about that property, which is not the same as an empty string.
SegmentStyle styled(std::optional<QString> alignment, std::optional<QString> indent = std::nullopt,
    std::optional<QString> cssClass = std::nullopt)
{
    return SegmentStyle {.alignment = alignment, .cssClass = cssClass, .textIndent = indent};
}

QList<Sentence> sentences(std::initializer_list<QString> texts)
{
    QList<Sentence> list;
    // The index is read from the list before the new sentence is added, so it equals the
    // sentence's position: 0, 1, 2 and so on.
    for (const QString &text : texts)
        list += Sentence {list.size(), text};
    return list;
}

// Finds the first run whose text equals the given text exactly. A run that was split, or joined
// with its neighbour, does not match and gives nullopt, so a hit also proves where the run begins
// and ends.
std::optional<TextStyle> styleOf(const QList<InlineSpan> &spans, const QString &text)
{
    for (const StyledRun &run : flattenSpans(spans)) {
        if (run.text == text)
            return run.style;
    }
    return std::nullopt;
}

// The light-mode colour expected both for signature lines and for the qa-section class.
const QColor kMutedLight = QColor::fromRgba(0xFF4B5563);

} // namespace

TEST(RichTextSegmentPlanner, BaseStyleFollowsSettingsClassAndTags)
{
    // The whole style is compared, so a property the planner newly sets or drops fails here. Size,
    // height and colour come from the settings; the letter spacing of 0.3 and the font families
    // are the planner's own, chosen here with no direction given.
    const RichTextSegmentPlan plain = Inputs {}.plan({.type = u"paragraph"_s, .text = u"Мәтін"_s});
    EXPECT_EQ(plain.baseStyle,
        (TextStyle {.color = QColor(Qt::black),
            .fontSize = 20,
            .letterSpacing = 0.3,
            .height = 1.7,
            .decoration = TextStyle::Decorations(),
            .fontFamily = AppFonts::zaze,
            .fontFamilyFallback = QStringList {AppFonts::sans}}));

    // The tag in the type and the text direction together choose the font: the same SUBHEADING tag
    // gives one family left to right and another right to left.
    const struct {
        const char *name;
        QString type;
        Qt::LayoutDirection direction;
        QString family;
    } rows[] = {
        {"storyLtr", u"paragraph [!STORY]"_s, Qt::LeftToRight, AppFonts::kzUnbounded},
        {"definitionRtl", u"paragraph [!DEFINITION]"_s, Qt::RightToLeft, AppFonts::ukijChiwerKesme},
        {"subheadingLtr", u"paragraph [!SUBHEADING]"_s, Qt::LeftToRight, AppFonts::serif},
        {"subheadingRtl", u"paragraph [!SUBHEADING]"_s, Qt::RightToLeft, AppFonts::kazakhSoftAsilya},
        {"quoteLtr", u"paragraph [!QUOTE]"_s, Qt::LeftToRight, AppFonts::sans},
        {"quoteRtl", u"paragraph [!QUOTE]"_s, Qt::RightToLeft, AppFonts::headline},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const RichTextSegmentPlan plan
            = Inputs {.direction = row.direction}.plan({.type = row.type, .text = u"Мәтін"_s});
        EXPECT_EQ(plan.baseStyle.fontFamily, row.family);
    }
    EXPECT_EQ(Inputs {}.plan({.type = u"paragraph [!SUBHEADING]"_s, .text = u"x"_s}).baseStyle.fontWeight, 500);
}

TEST(RichTextSegmentPlanner, MarkdownHeadingsBecomeCards)
{
    // The level is the number of hash signs, and the signs themselves are gone from the shown
    // text.
    const RichTextSegmentPlan two = Inputs {}.plan({.type = u"paragraph"_s, .text = u"## Тарау"_s});
    ASSERT_EQ(two.kind, RichTextSegmentPlan::Kind::Heading);
    EXPECT_EQ(two.heading.level, 2);
    EXPECT_EQ(two.heading.barColor, QColor::fromRgba(0xFF00ACC1));
    EXPECT_EQ(two.heading.style.fontWeight, 700);
    EXPECT_DOUBLE_EQ(*two.heading.style.fontSize, 26);
    EXPECT_EQ(two.heading.style.color, QColor::fromRgba(0xFF0F172A));
    EXPECT_EQ(spanText(two.spans), u"Тарау"_s);

    // The same text under a SUBHEADING tag stays a text plan with that tag's callout. The hash
    // signs are still removed, so they do not show up inside the banner.
    const RichTextSegmentPlan subheading
        = Inputs {}.plan({.type = u"paragraph [!SUBHEADING]"_s, .text = u"## Тарау"_s});
    EXPECT_EQ(subheading.kind, RichTextSegmentPlan::Kind::Text);
    EXPECT_EQ(spanText(subheading.spans), u"Тарау"_s);
    EXPECT_EQ(subheading.callout->label, TagCalloutStyles::forTag(u"SUBHEADING"_s).label);

    // Markdown headings stop at six hash signs, so seven leave an ordinary paragraph.
    EXPECT_EQ(Inputs {}.plan({.type = u"paragraph"_s, .text = u"####### x"_s}).kind, RichTextSegmentPlan::Kind::Text);

    // Plans a level 1 heading and returns its font size. With the same base size of 20 the result
    // depends on direction: 24 right to left, 30 left to right.
    const auto levelOne = [](Qt::LayoutDirection direction) {
        return *Inputs {.direction = direction}
                    .plan({.type = u"heading"_s, .text = u"Кіріспе"_s, .level = 1})
                    .heading.style.fontSize;
    };
    EXPECT_DOUBLE_EQ(levelOne(Qt::RightToLeft), 24);
    EXPECT_DOUBLE_EQ(levelOne(Qt::LeftToRight), 30);

    // No level is given here; the TITLE tag alone makes it level 1 and picks the headline font.
    const RichTextSegmentPlan title = Inputs {}.plan({.type = u"heading [!TITLE]"_s, .text = u"Атау"_s});
    EXPECT_EQ(title.heading.level, 1);
    EXPECT_EQ(title.heading.style.fontFamily, AppFonts::headline);
}

TEST(RichTextSegmentPlanner, SentencesJoinWithSpacesOrAsOneRunWhenMarkersSpanThem)
{
    // Sentences get a single space between them, and the box keeps a bottom margin of 4 where a
    // paragraph given as plain text has 16.
    const RichTextSegmentPlan plain
        = Inputs {}.plan({.type = u"paragraph"_s, .sentences = sentences({u"Бір."_s, u"Екі."_s, u"Үш."_s})});
    EXPECT_EQ(spanText(plain.spans), u"Бір. Екі. Үш."_s);
    EXPECT_EQ(plain.box.margin, QMargins(0, 0, 0, 4));

    // The bold marker opens in the first sentence and closes in the second. Reading each sentence
    // by itself would leave two unmatched markers, so the bold run has to reach across the join
    // and include the space: "екі. Үш".
    const RichTextSegmentPlan across
        = Inputs {}.plan({.type = u"paragraph"_s, .sentences = sentences({u"Бір [B]екі."_s, u"Үш[/B] төрт."_s})});
    EXPECT_EQ(spanText(across.spans), u"Бір екі. Үш төрт."_s);
    ASSERT_TRUE(styleOf(across.spans, u"екі. Үш"_s));
    EXPECT_EQ(styleOf(across.spans, u"екі. Үш"_s)->fontWeight, 700);
}

TEST(RichTextSegmentPlanner, IndentAndAlignment)
{
    // Lengths are read regardless of case and outer blanks: 2em is 2 × 20 = 40, and " 12PT " is 12
    // × 1.33 = 15.96. An unreadable or absent indent falls back to 40. Body text stays justified
    // when left or right is asked for, while centre is honoured and switches the indent off. For a
    // right-to-left list item, left is turned into right.
    const struct {
        const char *name;
        QString type;
        SegmentStyle style;
        Qt::LayoutDirection direction;
        TextAlign align;
        bool indented;
        // The width is filled in even where indented is false, so a reader of the plan has to look
        // at the flag before using the number.
        double width;
    } rows[] = {
        {"twoEm", u"paragraph"_s, styled({}, u"2em"_s), Qt::LeftToRight, TextAlign::Justify, true, 40},
        {"points", u"paragraph"_s, styled({}, u" 12PT "_s), Qt::LeftToRight, TextAlign::Justify, true, 15.96},
        {"pixels", u"paragraph"_s, styled({}, u"10px"_s), Qt::LeftToRight, TextAlign::Justify, true, 10},
        {"unreadable", u"paragraph"_s, styled({}, u"wide"_s), Qt::LeftToRight, TextAlign::Justify, true, 40},
        {"none", u"paragraph"_s, styled({}), Qt::LeftToRight, TextAlign::Justify, true, 40},
        {"centred", u"paragraph"_s, styled(u"center"_s), Qt::LeftToRight, TextAlign::Center, false, 40},
        {"listDot", u"paragraph [!LIST_DOT]"_s, styled({}), Qt::LeftToRight, TextAlign::Justify, false, 40},
        {"listDotLeftRtl", u"paragraph [!LIST_DOT]"_s, styled(u"left"_s), Qt::RightToLeft, TextAlign::Right, false, 40},
        {"listDotJustifyRtl", u"paragraph [!LIST_DOT]"_s, styled(u"justify"_s), Qt::RightToLeft, TextAlign::Justify,
            false, 40},
        {"listDotCenterRtl", u"paragraph [!LIST_DOT]"_s, styled(u"center"_s), Qt::RightToLeft, TextAlign::Center, false,
            40},
        {"bodyLeftRtl", u"paragraph"_s, styled(u"left"_s), Qt::RightToLeft, TextAlign::Justify, true, 40},
        {"bodyRightLtr", u"paragraph"_s, styled(u"right"_s), Qt::LeftToRight, TextAlign::Justify, true, 40},
        {"tipIsProse", u"paragraph [!TIP]"_s, styled(u"right"_s), Qt::LeftToRight, TextAlign::Justify, false, 40},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const RichTextSegmentPlan plan = Inputs {.direction = row.direction}.plan(
            {.type = row.type, .text = u"Қазақ әдебиеті бай."_s, .style = row.style});
        EXPECT_EQ(plan.align, row.align);
        EXPECT_EQ(plan.indentFirstLine, row.indented);
        // Point lengths are converted in floating point, so 15.96 is compared with a tolerance
        // instead of exactly.
        EXPECT_NEAR(plan.firstLineIndent, row.width, 1e-9);
    }
    EXPECT_TRUE(Inputs {}.plan({.type = u"paragraph [!LIST_DOT]"_s, .text = u"x"_s}).listDot);
}

TEST(RichTextSegmentPlanner, SignatureLinesOfRightAlignedSpecialSegments)
{
    // Plans a POEM line that begins with a dash, the form in which a signature is recognised, and
    // varies nothing but its alignment.
    const auto plan = [](QString alignment) {
        return Inputs {}.plan(
            {.type = u"paragraph [!POEM]"_s, .text = u"— Абай"_s, .style = styled(std::move(alignment))});
    };
    // Right alignment turns the line into a signature: italic, weight 500, muted and one size
    // smaller, 19 against the base of 20. With left alignment the same text keeps size 20 and
    // stays upright.
    const TextStyle signature = *styleOf(plan(u"right"_s).spans, u"— Абай"_s);
    EXPECT_TRUE(signature.isItalic());
    EXPECT_EQ(signature.fontWeight, 500);
    EXPECT_DOUBLE_EQ(*signature.fontSize, 19);
    EXPECT_EQ(signature.color, kMutedLight);
    EXPECT_EQ(signature.letterSpacing, 0.4);
    const TextStyle left = *styleOf(plan(u"left"_s).spans, u"— Абай"_s);
    EXPECT_FALSE(left.isItalic());
    EXPECT_DOUBLE_EQ(*left.fontSize, 20);
    // A body paragraph is justified, so never a signature.
    const RichTextSegmentPlan body
        = Inputs {}.plan({.type = u"paragraph"_s, .text = u"— Абай"_s, .style = styled(u"right"_s)});
    EXPECT_FALSE(styleOf(body.spans, u"— Абай"_s)->isItalic());
}

TEST(RichTextSegmentPlanner, CssClassBoxes)
{
    // This class changes the text style and strips the box: no padding, no decoration and a bottom
    // margin of 4 in place of the usual 16.
    const RichTextSegmentPlan qa
        = Inputs {}.plan({.type = u"paragraph"_s, .text = u"Сұрақ"_s, .style = styled({}, {}, u"qa-section"_s)});
    EXPECT_EQ(qa.baseStyle.color, kMutedLight);
    EXPECT_TRUE(qa.baseStyle.isItalic());
    EXPECT_EQ(qa.baseStyle.fontWeight, 500);
    EXPECT_EQ(qa.baseStyle.letterSpacing, 0.2);
    EXPECT_EQ(qa.box.margin, QMargins(0, 0, 0, 4));
    EXPECT_EQ(qa.box.padding, QMargins());
    EXPECT_FALSE(qa.box.decoration);

    // The flat look drops the decoration but keeps margin and padding, so switching looks does not
    // move the text.
    for (const bool flat : {false, true}) {
        SCOPED_TRACE(flat ? "flat" : "decorated");
        const RichTextSegmentPlan sidebar = Inputs {.flat = flat}.plan(
            {.type = u"paragraph"_s, .text = u"Қосымша"_s, .style = styled({}, {}, u"sidebar"_s)});
        EXPECT_EQ(sidebar.box.margin, QMargins(0, 20, 0, 20));
        EXPECT_EQ(sidebar.box.padding, QMargins(16, 16, 16, 16));
        EXPECT_EQ(sidebar.box.decoration.has_value(), !flat);
    }
    // A class that is neither of the two above still gets a box, with a start border 4 wide and
    // tighter padding than a paragraph without a class.
    const RichTextSegmentPlan other
        = Inputs {}.plan({.type = u"paragraph"_s, .text = u"x"_s, .style = styled({}, {}, u"aside"_s)});
    EXPECT_EQ(other.box.padding, QMargins(12, 10, 12, 10));
    EXPECT_EQ(other.box.decoration->startBorder->width, 4);
    const RichTextSegmentPlan none = Inputs {}.plan({.type = u"paragraph"_s, .text = u"x"_s});
    EXPECT_EQ(none.box.margin, QMargins(0, 0, 0, 16));
    EXPECT_EQ(none.box.padding, QMargins(16, 16, 16, 16));
}

TEST(RichTextSegmentPlanner, AFailingHtmlBuildShowsTheTransformedPlainText)
{
    // The parser throws in place of returning spans, and the exception must not leave plan(). The
    // transform upper-cases, which makes it visible that the fallback text went through it as
    // well.
    const Inputs inputs {.transform = [](const QString &text) { return text.toUpper(); },
        .parseHtml
        = [](const QString &, const TextStyle &) -> QList<InlineSpan> { throw std::runtime_error("broken"); }};
    const RichTextSegmentPlan plan = inputs.plan(
        {.type = u"paragraph"_s, .text = u"<p>Қате</p>"_s, .html = u"<p>Қате</p>"_s, .style = styled({}, u"2em"_s)});
    // The fallback is a single run in the base style, with the tags shown as literal text. The box
    // returns to the margin of a plain paragraph, 16, and the requested 2em indent is not applied.
    const QList<StyledRun> runs = flattenSpans(plan.spans);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].text, u"<P>ҚАТЕ</P>"_s);
    EXPECT_EQ(runs[0].style, plan.baseStyle);
    EXPECT_EQ(plan.box.margin, QMargins(0, 0, 0, 16));
    EXPECT_FALSE(plan.indentFirstLine);

    // With parseHtml left empty the HTML is still read and its tags vanish from the text. The
    // comparison is trimmed because blanks around the block do not matter here.
    const RichTextSegmentPlan parsed = Inputs {}.plan({.type = u"paragraph"_s, .html = u"<p>Жақсы <b>сөз</b></p>"_s});
    EXPECT_EQ(spanText(parsed.spans).trimmed(), u"Жақсы сөз"_s);
    EXPECT_EQ(parsed.box.margin, QMargins(0, 0, 0, 4));
}

TEST(RichTextSegmentPlanner, InlineCalloutsStayInTheParagraph)
{
    const RichTextSegmentPlan plan
        = Inputs {}.plan({.type = u"paragraph"_s, .text = u"Алдында [TIP]Кеңес[/TIP] соңында"_s});
    // Writes the runs out as one string with each callout as its tag in angle brackets, so
    // position and order are checked in a single comparison.
    QStringList shown;
    for (const StyledRun &run : flattenSpans(plan.spans)) {
        // A text run has no box, and dynamic_cast of a null pointer gives null, so such a run
        // falls through to its own text.
        const auto *callout = dynamic_cast<const InlineCalloutBox *>(run.box.get());
        shown += callout ? u"<"_s + callout->tag() + u">"_s : run.text;
    }
    EXPECT_EQ(shown.join(QString()), u"Алдында <TIP> соңында"_s);

    // When the callout encloses the entire text it becomes the callout of the segment: the inner
    // text stays in ordinary spans and no box is made.
    const RichTextSegmentPlan whole = Inputs {}.plan({.type = u"paragraph"_s, .text = u"[TIP]Мәтін[/TIP]"_s});
    EXPECT_EQ(spanText(whole.spans), u"Мәтін"_s);
    EXPECT_EQ(whole.callout->label, TagCalloutStyles::forTag(u"TIP"_s).label);
}

// The paths of the decision order, each with its texts: the transform sees every one of them and what is shown
// is only what it returned.
TEST(RichTextSegmentPlanner, EveryPathShowsTextThroughTheTransform)
{
    // The inputs are lower case and the transform upper-cases, so a piece that bypassed it would
    // show at once. The edited rows also prove that editedText wins over text: "old" is replaced
    // by "NEW". Markers such as [B], asterisks, hash signs and HTML tags have to be gone from the
    // result.
    const struct {
        const char *name;
        SegmentFields fields;
        QString shown;
    } rows[] = {
        {"markedUp", {.type = u"paragraph"_s, .text = u"a [B]b[/B]"_s}, u"A B"_s},
        {"edited", {.type = u"paragraph"_s, .text = u"old"_s, .editedText = u"new"_s}, u"NEW"_s},
        {"editedHeading", {.type = u"paragraph"_s, .text = u"old"_s, .editedText = u"# head"_s}, u"HEAD"_s},
        {"heading", {.type = u"heading"_s, .text = u"title"_s}, u"TITLE"_s},
        {"headingHtml", {.type = u"heading"_s, .html = u"<b>title</b>"_s}, u"TITLE"_s},
        {"sentences", {.type = u"paragraph"_s, .sentences = sentences({u"one."_s, u"two."_s})}, u"ONE. TWO."_s},
        {"markedSentences", {.type = u"paragraph"_s, .sentences = sentences({u"*one.*"_s, u"two."_s})}, u"ONE. TWO."_s},
        {"sentence", {.type = u"sentence"_s, .text = u"one"_s}, u"ONE"_s},
        {"sentenceHtml", {.type = u"sentence"_s, .text = u"one"_s, .html = u"<i>one</i>"_s}, u"ONE"_s},
        {"html", {.type = u"paragraph"_s, .text = u"<p>one</p>"_s}, u"ONE"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Counted afresh for each row; the transform holds a reference to it, so it is declared
        // before the inputs.
        int calls = 0;
        const Inputs inputs {.transform = [&calls](const QString &text) {
            ++calls;
            return text.toUpper();
        }};
        const RichTextSegmentPlan plan = inputs.plan(row.fields);
        // How many calls are made is left open, since a path may hand over its text in one piece
        // or in several.
        EXPECT_GT(calls, 0);
        EXPECT_EQ(spanText(plan.spans).trimmed(), row.shown);
    }
}

// The conversion would turn a Kazakh callout name into letters of another script; the callout must survive it.
TEST(RichTextSegmentPlanner, KazakhCalloutNamesSurviveTheScriptTransform)
{
    // Replaces each character from U+0400 to U+04FF with the Arabic letter alef. Run over the
    // whole text first, it would turn [Кеңес] into five alefs in brackets, which name no callout,
    // so names have to be recognised before the letters change.
    const Inputs zaze {.direction = Qt::RightToLeft, .transform = [](const QString &text) {
                           QString out = text;
                           for (QChar &c : out) {
                               if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF)
                                   c = QChar(u'\u0627');
                           }
                           return out;
                       }};
    const RichTextSegmentPlan plan = zaze.plan({.type = u"paragraph"_s, .text = u"а [Кеңес]б[/кеңес] в"_s});
    QStringList tags;
    for (const StyledRun &run : flattenSpans(plan.spans)) {
        if (const auto *callout = dynamic_cast<const InlineCalloutBox *>(run.box.get()))
            tags += callout->tag() + u':' + callout->content();
    }
    // The content "б" was transformed while the name was resolved to TIP. The closing [/кеңес] is
    // lower case, so matching the two names ignores case.
    EXPECT_EQ(tags, QStringList {u"TIP:\u0627"_s});
}

TEST(RichTextSegmentPlanner, KaraokeSeesParagraphAndHeadingSpansOnly)
{
    QList<QString> seen;
    RichTextSegmentOptions options = Inputs {}.options();
    ZelmoraTtsKaraokeState state;
    state.chunkCount = 1;
    state.chunkText = u"b"_s;
    options.karaokeState = state;
    // Records the text of the spans it is given and appends "!" to them. The mark in the final
    // plan then proves that the planner uses the returned spans and not those it passed in.
    options.applyKaraokeSpans
        = [&seen](const QColor &background, const TextStyle &style, bool dark, const ZelmoraTtsKaraokeState &state,
              const QList<InlineSpan> &spans, const SegmentRenderOptions::TextTransform &) {
              EXPECT_EQ(background, QColor(Qt::white));
              EXPECT_FALSE(dark);
              EXPECT_EQ(state.chunkText, u"b"_s);
              EXPECT_TRUE(style.fontSize);
              seen += spanText(spans);
              QList<InlineSpan> marked = spans;
              marked += InlineSpan::plain(u"!"_s);
              return marked;
          };
    // A callout adds nothing to the span text, so its two neighbouring spaces meet in "a  b" and
    // the inner word is not seen.
    const RichTextSegmentPlan paragraph
        = RichTextSegmentPlanner(Segment({.type = u"paragraph"_s, .text = u"a [TIP]ішкі[/TIP] b"_s}), options).plan();
    EXPECT_EQ(spanText(paragraph.spans), u"a  b!"_s);
    const RichTextSegmentPlan heading
        = RichTextSegmentPlanner(Segment({.type = u"paragraph"_s, .text = u"## Тарау"_s}), options).plan();
    EXPECT_EQ(spanText(heading.spans), u"Тарау!"_s);
    // Exactly two calls, one for the paragraph and one for the heading; planning the callout's
    // content caused no third.
    EXPECT_EQ(seen, (QList<QString> {u"a  b"_s, u"Тарау"_s}));

    // The callback is still set, but without a state it must not be called.
    options.karaokeState.reset();
    seen.clear();
    RichTextSegmentPlanner(Segment({.type = u"paragraph"_s, .text = u"a"_s}), options).plan();
    EXPECT_TRUE(seen.isEmpty());
}

TEST(RichTextSegmentPlanner, TextMetricsReachEveryRunButNotBoxes)
{
    TextStyle bold;
    bold.fontWeight = 700;
    // One nested text run whose weight comes from its group, and one box, so that both kinds of
    // span pass through the same call.
    const QList<InlineSpan> spans {InlineSpan::group({InlineSpan::plain(u"a"_s)}, bold),
        InlineSpan::embedded(std::make_shared<InlineCalloutBox>(u"TIP"_s, u"x"_s, TextStyle {}))};
    const TextStyle metrics {.height = 1.4};
    // The metrics carry just a height; the size of 30 comes from the separate argument.
    const QList<InlineSpan> out = RichTextSegmentPlanner::applyTextMetrics(spans, metrics, 30.0);
    const QList<StyledRun> runs = flattenSpans(out);
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0].style.height, 1.4);
    EXPECT_EQ(runs[0].style.fontSize, 30);
    EXPECT_EQ(runs[0].style.fontWeight, 700); // the parent's weight is kept
    // The box is the same object as before, not a restyled copy.
    EXPECT_EQ(out[1].box, spans[1].box);
    // Empty metrics without a size must leave the spans equal to the input.
    EXPECT_EQ(RichTextSegmentPlanner::applyTextMetrics(spans, TextStyle {}), spans);
}
