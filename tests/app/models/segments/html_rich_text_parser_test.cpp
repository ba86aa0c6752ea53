/*
 * Parses HTML fragments in a known base style and compares either the flattened text or the styled
 * runs. Style can come from elements, from inline CSS and from markers typed in the text, such as
 * [B] or **; the expected styles start as copies of the base and state what differs. Block
 * elements add their own line breaks, bullets and bars, which the text tables spell out. The last
 * tests cover input nested too deep to walk, and the alignment and direction read from the markup.
 */
#include "app/models/segments/html_rich_text_parser.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/text_style_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Decoration = TextStyle::Decoration;

namespace {

QColor argb(QRgb value)
{
    // fromRgba keeps the top byte as alpha. The QColor constructor for a QRgb would drop it, and
    // 0xBF333333 would compare as opaque.
    return QColor::fromRgba(value);
}

// A set size and colour make derived values visible: small gives 17.5 and big 25. Fields left
// unset here must stay unset unless a rule touches them.
const TextStyle kBase {.color = argb(0xFF333333), .fontSize = 20};

QString text(const QString &html)
{
    return spanText(HtmlRichTextParser::parseHtml(html, kBase));
}

// The base can be replaced, for the rules that depend on the surrounding size or colour or on
// their absence.
QList<StyledRun> runs(const QString &html, const TextStyle &base = kBase)
{
    return joinedRuns(HtmlRichTextParser::parseHtml(html, base));
}

StyledRun run(const QString &text, const TextStyle &style)
{
    return StyledRun {text, style, nullptr};
}

// [B] has a colour of its own, unlike **, which sets only the weight, and unlike the strong
// element, which uses another colour and adds letter spacing.
TextStyle bracketBold()
{
    TextStyle style = kBase;
    style.fontWeight = 700;
    style.color = argb(0xFF0A5B59);
    return style;
}

// Shared by *x* and [I]x[/I]. The weight is 600 here while the em element sets none, so the two
// are not interchangeable.
TextStyle emphasis()
{
    TextStyle style = kBase;
    style.color = argb(0xFF3B4D2A);
    style.fontStyle = TextStyle::FontStyle::Italic;
    style.fontWeight = 600;
    return style;
}

TEST(HtmlRichTextParser, FlattenedTextOfBlocksListsAndWhitespace)
{
    const struct {
        const char *name;
        QString html;
        // Deeper items are indented by two more spaces per level, after the space that follows the
        // outer bullet: the third-level row shows three spaces, then five. A nested list adds no
        // blank line; that comes after the outermost list.
        QString text;
    } rows[] = {
        {"empty", u""_s, u""_s},
        {"plainText", u"plain text"_s, u"plain text"_s},
        {"paragraphs", u"<p>a</p><p>b</p>"_s, u"a\n\nb\n\n"_s},
        {"bulletList", u"<ul><li>x</li><li>y</li></ul>"_s, u"• x\n• y\n\n"_s},
        {"numberedList", u"<ol><li>x</li><li>y</li></ol>"_s, u"1. x\n2. y\n\n"_s},
        {"nestedListKeepsToItsItem", u"<ul><li>a<ul><li>b</li></ul></li><li>c</li></ul>"_s, u"• a  ◦ b\n• c\n\n"_s},
        {"thirdLevelBullet", u"<ul><li><ul><li><ul><li>z</li></ul></li></ul></li></ul>"_s, u"•   ◦     ▪ z\n\n"_s},
        {"itemOutsideList", u"<li>x</li>"_s, u"• x\n"_s},
        {"numbersPerList", u"<ol><li>a</li></ol><ol><li>b</li></ol>"_s, u"1. a\n\n1. b\n\n"_s},
        {"lineBreaksKept", u"a<br><br>b"_s, u"a\n\nb"_s},
        {"spacesCollapseInParagraph", u"<p>a\n\n   b</p>"_s, u"a b\n\n"_s},
        {"preKeepsNewlines", u"<pre>a\n\tb</pre>"_s, u"a\n b\n\n"_s},
        {"rule", u"a<hr>b"_s, u"a\n-----\nb"_s},
        {"blockquoteBar", u"<blockquote>q</blockquote>"_s, u"| q\n\n"_s},
        {"headingThenText", u"<h2>T</h2>x"_s, u"T\n\nx"_s},
        {"entitiesDecoded", u"a &amp; b &lt;c&gt;"_s, u"a & b <c>"_s},
        {"commentSkipped", u"a<!-- note -->b"_s, u"ab"_s},
        {"calloutTokensDropped", u"[!NOTE] a [NOTE!] b"_s, u" a  b"_s},
        {"linkTokensDropped", u"a [LINK: x] b [/link]"_s, u"a  b "_s},
        {"longBracketNoteKept", u"see [a note longer than twenty-five] here"_s,
            u"see [a note longer than twenty-five] here"_s},
        {"escapedAsteriskKept", u"a \\*b\\*"_s, u"a \\*b\\*"_s},
        {"markersLeaveNoText", u"[b]x[/b] **y** *z*"_s, u"x y z"_s},
        {"otherTagTokensRemoved", u"[TIP]x"_s, u"x"_s},
        {"bidiControlsAroundMarkers", u"[\u200Fb\u200F]x"_s, u"x"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Removed tokens leave the spaces on both sides, which is why "[!NOTE] a [NOTE!] b" keeps
        // a double space. A bracketed note of 30 characters is kept as text while the short [TIP]
        // goes, and a backslash before an asterisk stays visible.
        EXPECT_EQ(text(row.html), row.text);
    }
}

TEST(HtmlRichTextParser, ContentAPageNeverShowsIsNotDrawn)
{
    const struct {
        const char *name;
        QString html;
        // Skipping takes the whole subtree, nested paragraphs included, so neither their text nor
        // their line breaks appear.
        QString text;
    } rows[] = {
        {"script", u"a<script>var x = 1;</script>b"_s, u"ab"_s},
        {"style", u"<style>p { color: red }</style><p>a</p>"_s, u"a\n\n"_s},
        {"template", u"a<template><p>t</p></template>b"_s, u"ab"_s},
        {"noscript", u"a<noscript><p>n</p></noscript>b"_s, u"ab"_s},
        {"wholeDocumentHead",
            u"<html><head><title>T</title><style>s</style><script>j</script></head><body><p>a</p></body></html>"_s,
            u"a\n\n"_s},
        {"markersInsideAreIgnored", u"<script>[B]</script>x"_s, u"x"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(text(row.html), row.text);
    }
    // The text table would pass even if bold leaked out of the script, so the style of x is
    // checked as well.
    EXPECT_EQ(runs(u"<script>[B]</script>x"_s), QList {run(u"x"_s, kBase)}) << "a marker in a script opens nothing";
}

TEST(HtmlRichTextParser, PlainTextIsOneRunInTheBaseStyle)
{
    const QList<InlineSpan> spans = HtmlRichTextParser::parseHtml(u"plain text"_s, kBase);
    EXPECT_EQ(spans, QList {InlineSpan::plain(u"plain text"_s, kBase)});
    EXPECT_TRUE(HtmlRichTextParser::parseHtml(QString(), kBase).isEmpty());
}

TEST(HtmlRichTextParser, BracketAndAsteriskMarkersStyleTheirRuns)
{
    TextStyle strong = kBase;
    strong.fontWeight = 700;
    TextStyle term = kBase;
    term.fontWeight = 700;
    term.color = argb(0xFF0891B2);
    term.decoration = TextStyle::Decorations(Decoration::Underline);
    term.decorationColor = argb(0xFF06B6D4);
    term.decorationThickness = 1.5;
    // [QUOTE] is a marker for this parser, although canonicalizeInlineMarkerToken gives no result
    // for it.
    TextStyle quote = kBase;
    quote.fontStyle = TextStyle::FontStyle::Italic;
    quote.color = argb(0xFF1A1A2E);
    // Emphasis inside [B] replaces both its weight and its colour: 700 falls to 600, so the result
    // equals plain emphasis.
    TextStyle boldEmphasis = emphasis();
    const struct {
        const char *name;
        QString html;
        // An open marker outlives the element it began in: [B] in the first paragraph still styles
        // b in the second, while the line breaks between them keep the base style. A closing
        // marker with nothing open disappears without effect.
        QList<StyledRun> runs;
    } rows[] = {
        {"bracketBold", u"[b]x[/b] y"_s, {run(u"x"_s, bracketBold()), run(u" y"_s, kBase)}},
        {"asterisks", u"**a** *b*"_s, {run(u"a"_s, strong), run(u" "_s, kBase), run(u"b"_s, emphasis())}},
        {"spacedToken", u"[ b ]x"_s, {run(u"x"_s, bracketBold())}},
        {"starredToken", u"[*B*]x"_s, {run(u"x"_s, bracketBold())}},
        {"cyrillicLetter", u"[в]x[/В]y"_s, {run(u"x"_s, bracketBold()), run(u"y"_s, kBase)}},
        {"spacedClosingTerm", u"[TERM]t[ /term ]u"_s, {run(u"t"_s, term), run(u"u"_s, kBase)}},
        {"trailingSlashCloses", u"[I]i[I/]j"_s, {run(u"i"_s, emphasis()), run(u"j"_s, kBase)}},
        {"quote", u"[QUOTE]q[/QUOTE]"_s, {run(u"q"_s, quote)}},
        {"boldAndEmphasis", u"[B]*x*[/B]"_s, {run(u"x"_s, boldEmphasis)}},
        {"unmatchedCloseChangesNothing", u"[/B]x"_s, {run(u"x"_s, kBase)}},
        {"openBoldCrossesParagraphs", u"<p>[B]a</p><p>b</p>"_s,
            {run(u"a"_s, bracketBold()), run(u"\n\n"_s, kBase), run(u"b"_s, bracketBold()), run(u"\n\n"_s, kBase)}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(runs(row.html), row.runs);
    }
}

TEST(HtmlRichTextParser, ElementsDeriveTheirStyleFromTheSurroundingOne)
{
    // Each row gets a fresh copy of the base and changes only the fields its element should set,
    // so an extra field set by the parser fails the comparison.
    auto with = [](auto change) {
        TextStyle style = kBase;
        change(style);
        return style;
    };
    const struct {
        const char *name;
        QString html;
        TextStyle style;
    } rows[] = {
        {"strong", u"<strong>x</strong>"_s, with([](TextStyle &s) {
             s.fontWeight = 700;
             s.color = argb(0xFF1D4E89);
             s.letterSpacing = 0.2;
         })},
        {"em", u"<em>x</em>"_s, with([](TextStyle &s) {
             s.fontStyle = TextStyle::FontStyle::Italic;
             s.color = argb(0xFF192A21);
         })},
        {"u", u"<u>x</u>"_s, with([](TextStyle &s) { s.decoration = TextStyle::Decorations(Decoration::Underline); })},
        {"del", u"<del>x</del>"_s,
            with([](TextStyle &s) { s.decoration = TextStyle::Decorations(Decoration::LineThrough); })},
        {"mark", u"<mark>x</mark>"_s, with([](TextStyle &s) {
             s.backgroundColor = argb(0xFFFFF9C4);
             s.color = argb(0xFF827717);
         })},
        {"small", u"<small>x</small>"_s, with([](TextStyle &s) { s.fontSize = 17.5; })},
        {"big", u"<big>x</big>"_s, with([](TextStyle &s) { s.fontSize = 25; })},
        {"sup", u"<sup>x</sup>"_s, with([](TextStyle &s) { s.fontSize = 15; })},
        {"code", u"<code>x</code>"_s, with([](TextStyle &s) {
             s.fontFamily = u"Courier"_s;
             s.backgroundColor = argb(0xFFF5F5F5);
             s.color = argb(0xFFD32F2F);
         })},
        {"h3", u"<h3>x</h3>"_s, with([](TextStyle &s) {
             s.fontSize = 20 * 1.17;
             s.fontWeight = 700;
             s.color = argb(0xFF424242);
         })},
        {"link", u"<a href=\"https://x\">x</a>"_s, with([](TextStyle &s) {
             s.color = argb(0xFF0000EE);
             s.decoration = TextStyle::Decorations(Decoration::Underline);
         })},
        {"q", u"<q>x</q>"_s, with([](TextStyle &s) {
             s.fontStyle = TextStyle::FontStyle::Italic;
             // The base colour at alpha 0xBF, which is 191 of 255 or about three quarters.
             s.color = argb(0xBF333333);
         })},
        {"unknownElement", u"<custom-tag>x</custom-tag>"_s, kBase},
        {"definedTerm", u"<span data-term=\"1\">x</span>"_s, with([](TextStyle &s) {
             // The attribute's value decides: "1" and "yes" switch the look on, while an empty
             // value or "false" in any case does not.
             s.decoration = TextStyle::Decorations(Decoration::Underline);
             s.decorationStyle = TextStyle::DecorationStyle::Dotted;
             s.backgroundColor = argb(0xFFFFF8E1);
             s.decorationColor = argb(0xFF333333);
             s.fontWeight = 600;
         })},
        {"definedTermAddsToLineThrough", u"<s data-term=\"yes\">x</s>"_s, with([](TextStyle &s) {
             // The underline is added to the line-through of the element; assigning it alone would
             // lose the strike.
             s.decoration = Decoration::LineThrough | Decoration::Underline;
             s.decorationStyle = TextStyle::DecorationStyle::Dotted;
             s.backgroundColor = argb(0xFFFFF8E1);
             s.decorationColor = argb(0xFF333333);
             s.fontWeight = 600;
         })},
        {"termFalseInAnyCase", u"<span data-term=\"FaLsE\">x</span>"_s, kBase},
        {"termEmpty", u"<span data-term=\"\">x</span>"_s, kBase},
        {"cssAfterElementRule", u"<b style=\"color:#f00\">x</b>"_s, with([](TextStyle &s) {
             // Inline CSS is applied after the element's rule, so it replaces the colour while
             // weight and letter spacing remain.
             s.fontWeight = 700;
             s.color = argb(0xFFFF0000);
             s.letterSpacing = 0.2;
         })},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // value(0) yields a default run for an empty list, so a missing result fails the
        // comparison instead of stopping the program.
        EXPECT_EQ(runs(row.html).value(0), run(u"x"_s, row.style)); // a block adds its line breaks after it
    }
}

TEST(HtmlRichTextParser, HeadingsWithoutASizeStartFromSixteen)
{
    // With no size around, h1 doubles an assumed 16 to 32. The small element has nothing to scale
    // and leaves the size unset.
    const QList<StyledRun> heading = runs(u"<h1>x</h1>"_s, TextStyle {});
    ASSERT_FALSE(heading.isEmpty());
    EXPECT_EQ(heading.first().style.fontSize, 32);
    EXPECT_EQ(runs(u"<small>x</small>"_s, TextStyle {}).first().style.fontSize, std::nullopt);
}

TEST(HtmlRichTextParser, StrongColourDependsOnTheSurroundingColour)
{
    const struct {
        const char *name;
        // White gives the lighter blue; no colour and near-black give the same default. A
        // saturated blue is itself changed: the hue stays, HSL saturation rises from about 0.61 to
        // 0.76 and lightness falls from 0.53 to 0.45.
        std::optional<QColor> around;
        QRgb strong;
    } rows[] = {
        {"none", std::nullopt, 0xFF1D4E89},
        {"white", argb(0xFFFFFFFF), 0xFF90CAF9},
        {"dark", argb(0xFF101010), 0xFF1D4E89},
        {"midBlueMoreSaturatedAndDarker", argb(0xFF3F8FD0), 0xFF1C7CCA},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QList<StyledRun> strong = runs(u"<b>x</b>"_s, TextStyle {.color = row.around});
        ASSERT_EQ(strong.size(), 1);
        EXPECT_EQ(strong.first().style.color->rgba(), row.strong);
    }
}

TEST(HtmlRichTextParser, InlineCssDeclarations)
{
    auto with = [](auto change) {
        TextStyle style = kBase;
        change(style);
        return style;
    };
    // Declarations the parser does not take leave the base untouched, among them named colours,
    // rgba(), em sizes and a line height in px.
    const struct {
        // Property names match in any case and the later of two declarations wins. One without a
        // colon is skipped and the next still applies; a second colon ends the value. Case matters
        // for some values: BOLD and DOTTED work, Italic does not.
        const char *css;
        // Parts of rgb() wrap at 256 rather than being clamped, so 256 becomes 0 and -1 becomes
        // 255; the alpha of an eight-digit colour is dropped. A pt length is multiplied by 1.33,
        // making 12pt 15.96.
        TextStyle style;
    } rows[] = {
        {"color:#f00", with([](TextStyle &s) { s.color = argb(0xFFFF0000); })},
        {"color: #AbC", with([](TextStyle &s) { s.color = argb(0xFFAABBCC); })},
        {"color: rgb(0, 128, 255)", with([](TextStyle &s) { s.color = argb(0xFF0080FF); })},
        {"color: RGB(256, -1, 7)", with([](TextStyle &s) { s.color = argb(0xFF00FF07); })},
        {"color:#ff000080", with([](TextStyle &s) { s.color = argb(0xFFFF0000); })},
        {"color: red", kBase},
        {"color: rgba(1, 2, 3, 0.5)", kBase},
        {"color: rgb(1, 2)", kBase},
        {"color: #ggg", kBase},
        {"color: #ff0000zz", kBase},
        {"font-size: 12pt", with([](TextStyle &s) { s.fontSize = 12 * 1.33; })},
        {"font-size: 18px", with([](TextStyle &s) { s.fontSize = 18; })},
        {"font-size: 1.5em", kBase},
        {"font-size: larger", kBase},
        {"font-size: NaN", kBase},
        {"line-height: 150%", with([](TextStyle &s) { s.height = 1.5; })},
        {"line-height: 1.8", with([](TextStyle &s) { s.height = 1.8; })},
        {"line-height: 24px", kBase},
        {"font-weight: BOLD", with([](TextStyle &s) { s.fontWeight = 700; })},
        {"font-weight: 300", with([](TextStyle &s) { s.fontWeight = 300; })},
        {"font-weight: lighter", kBase},
        {"font-style: oblique", with([](TextStyle &s) { s.fontStyle = TextStyle::FontStyle::Italic; })},
        {"font-style: Italic", kBase},
        {"text-decoration: underline line-through",
            with([](TextStyle &s) { s.decoration = Decoration::Underline | Decoration::LineThrough; })},
        {"text-decoration-line: overline",
            with([](TextStyle &s) { s.decoration = TextStyle::Decorations(Decoration::Overline); })},
        {"text-decoration: none", with([](TextStyle &s) { s.decoration = TextStyle::Decorations(); })},
        {"text-decoration-style: DOTTED",
            with([](TextStyle &s) { s.decorationStyle = TextStyle::DecorationStyle::Dotted; })},
        {"text-decoration-color: #00f", with([](TextStyle &s) { s.decorationColor = argb(0xFF0000FF); })},
        {"background-color: #fff", with([](TextStyle &s) { s.backgroundColor = argb(0xFFFFFFFF); })},
        {"letter-spacing: 2pt", with([](TextStyle &s) { s.letterSpacing = 2 * 1.33; })},
        {"word-spacing: 3px", with([](TextStyle &s) { s.wordSpacing = 3; })},
        {"font-family: 'Noto Serif', serif", with([](TextStyle &s) { s.fontFamily = u"Noto Serif"_s; })},
        {"font-family: ''", kBase},
        {"FONT-SIZE: 10px; font-size: 11px", with([](TextStyle &s) { s.fontSize = 11; })},
        {"color #f00; font-size: 10px", with([](TextStyle &s) { s.fontSize = 10; })},
        {"color: #f00: ignored", with([](TextStyle &s) { s.color = argb(0xFFFF0000); })},
        {"margin: 4px", kBase},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.css);
        const QString html = u"<span style=\""_s + QString::fromUtf8(row.css) + u"\">x</span>"_s;
        EXPECT_EQ(runs(html), QList {run(u"x"_s, row.style)});
    }
}

TEST(HtmlRichTextParser, ListMarkersAndBlockquoteBarHaveTheirOwnColours)
{
    TextStyle marker = kBase;
    marker.color = argb(0xFF2F6B9C);
    marker.fontWeight = 600;
    TextStyle quoted = kBase;
    quoted.fontStyle = TextStyle::FontStyle::Italic;
    quoted.color = argb(0xBF333333);
    // The bar is italic like the quoted text and differs from it in colour alone.
    TextStyle bar = quoted;
    bar.color = argb(0xFF9E9E9E);
    // The line breaks after an item share the style of its text and so belong to the same run;
    // those after a blockquote return to the base style and form their own.
    EXPECT_EQ(runs(u"<ol><li>x</li></ol>"_s), (QList {run(u"1. "_s, marker), run(u"x\n\n"_s, kBase)}));
    EXPECT_EQ(
        runs(u"<blockquote>q</blockquote>"_s), (QList {run(u"| "_s, bar), run(u"q"_s, quoted), run(u"\n\n"_s, kBase)}));
}

TEST(HtmlRichTextParser, FragmentItCannotHandleComesBackAsRawText)
{
    // Nesting deeper than the walk allows; the raw markup is shown rather than the stack exhausted.
    const QString deep = u"<span>"_s.repeated(400) + u"x"_s;
    // One span must hold the whole input, opening tags included, with no half-parsed result mixed
    // in.
    EXPECT_EQ(HtmlRichTextParser::parseHtml(deep, kBase), QList {InlineSpan::plain(deep, kBase)});
}

TEST(HtmlRichTextParser, AlignmentAndDirectionFromTheMarkup)
{
    const struct {
        const char *name;
        QString html;
        // No value means that the markup does not say. The first declaration found decides even if
        // its word is unknown: middle gives nothing, and the align attribute beside it is not
        // tried.
        std::optional<TextAlign> align;
        std::optional<Qt::LayoutDirection> direction;
    } rows[] = {
        {"cssAnyCase", u"<p style=\"TEXT-ALIGN: Center; Direction: RTL\">x</p>"_s, TextAlign::Center, Qt::RightToLeft},
        {"attributes", u"<div align='justify' dir=rtl>x</div>"_s, TextAlign::Justify, Qt::RightToLeft},
        {"firstDeclarationDecides", u"<p style=\"text-align:end\">a</p><p style=\"text-align:left\">b</p>"_s,
            TextAlign::End, std::nullopt},
        {"unknownWordGivesNothing", u"<p style=\"text-align: middle\" align=\"left\">x</p>"_s, std::nullopt,
            std::nullopt},
        {"leftToRight", u"<p dir=\"ltr\" align=\"start\">x</p>"_s, TextAlign::Start, Qt::LeftToRight},
        {"neither", u"<p>x</p>"_s, std::nullopt, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HtmlRichTextParser::extractTextAlign(row.html), row.align);
        EXPECT_EQ(HtmlRichTextParser::extractTextDirection(row.html), row.direction);
    }
}

} // namespace
