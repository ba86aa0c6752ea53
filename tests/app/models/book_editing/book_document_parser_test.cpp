/*
 * Checks how BookDocumentParser turns book segments into blocks of styled text, tables, images and
 * dividers. A case starts as a JSON literal, which segmentOf reads into a Segment and parse hands
 * to the parser together with a fixed book and an optional config. runsOf shortens that path for
 * cases that look at inline styling, returning the runs of the first block. The expected runs come
 * from run, and PrintTo makes a mismatch readable. The tests share no state, so their order does
 * not matter.
 */
#include "app/models/book_editing/book_document_parser.h"
#include "app/models/books/book_model.h"
#include "app/models/segments/segment_model.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

// GoogleTest finds PrintTo by argument-dependent lookup, so it stands at global scope beside the
// run type; inside the unnamed namespace below it would not be picked up. A run without a colour
// prints "-", which keeps it apart from one with an empty colour.
void PrintTo(const BookDocumentTextRun &run, std::ostream *out)
{
    *out << '"' << run.text.toStdString() << "\" bold=" << run.bold << " italic=" << run.italic
         << " underline=" << run.underline << " colour=" << run.colorHex.value_or(u"-"_s).toStdString()
         << " family=" << int(run.fontFamily);
}

namespace {

Segment segmentOf(const char *json)
{
    return Segment::fromJson(ordered_json::parse(json));
}

BookDocument parse(const QList<Segment> &segments, BookDocumentParserConfig config = {})
{
    return BookDocumentParser::parse(BookModel {.id = u"b1"_s, .title = u"Кітап"_s}, config, segments);
}

// Both a document without blocks and a first block that holds no text give an empty list, so a
// parser failure shows up as a run mismatch instead of a bad access.
QList<BookDocumentTextRun> runsOf(const char *json)
{
    const BookDocument document = parse({segmentOf(json)});
    if (document.blocks.isEmpty() || !document.blocks.first().text())
        return {};
    return document.blocks.first().text()->runs;
}

BookDocumentTextRun run(
    const QString &text, bool bold, bool italic, std::optional<QString> colour = std::nullopt, bool underline = false)
{
    // The values are positional and must follow the member order of BookDocumentTextRun. The
    // family is fixed to body, so a run in another family would not match.
    return BookDocumentTextRun {text, bold, italic, underline, colour, BookDocumentFontFamily::body};
}

} // namespace

TEST(BookDocumentParser, OnlyChaptersAfterTheFirstStartANewPage)
{
    // Three segments become chapters: the two level 1 headings and the [!TITLE] paragraph between
    // them. The first chapter gets no page break even though two blocks precede it, while the
    // second and third each do. The level 2 heading stays an ordinary heading.
    const BookDocument document = parse({
        segmentOf(R"({"type":"paragraph","text":"Алғы сөз"})"),
        segmentOf(R"({"type":"heading","level":2,"text":"Тарау емес"})"),
        segmentOf(R"({"type":"heading","level":1,"text":"Бірінші тарау"})"),
        segmentOf(R"({"type":"paragraph","text":"Мәтін"})"),
        segmentOf(R"({"type":"paragraph [!TITLE]","text":"Екінші тарау"})"),
        segmentOf(R"({"type":"heading","level":1,"text":"Үшінші тарау"})"),
    });
    // Reducing each block to its type and break flag lets one comparison check the number, the
    // order and the breaks of the blocks.
    QList<std::pair<BookDocumentBlockType, bool>> seen;
    for (const BookDocumentBlock &block : document.blocks)
        seen.append({block.type, block.pageBreakBefore});
    const QList<std::pair<BookDocumentBlockType, bool>> expected {{BookDocumentBlockType::paragraph, false},
        {BookDocumentBlockType::heading, false}, {BookDocumentBlockType::chapter, false},
        {BookDocumentBlockType::paragraph, false}, {BookDocumentBlockType::chapter, true},
        {BookDocumentBlockType::chapter, true}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(document.metadata.title, u"Кітап"_s);
}

TEST(BookDocumentParser, InlineMarkersGiveStyledRuns)
{
    const QString brown = u"8B4513"_s;
    const QString term = u"0891B2"_s;
    // Bracket markers bring a colour along with bold, while markdown bold leaves the colour unset.
    // Text between two markers, even a single space, forms a run of its own. Nesting is not
    // symmetric: [TERM] inside [B] stays literal text, but [B] inside [TERM] splits it into two
    // runs, where "y" takes the brown and keeps the underline of the term.
    const struct {
        const char *name;
        const char *segment;
        QList<BookDocumentTextRun> runs;
    } rows[] = {
        {"boldMarkdownItalic", R"({"type":"paragraph","text":"[B]alpha[/B] **beta** *gamma*"})",
            {run(u"alpha"_s, true, false, brown), run(u" "_s, false, false), run(u"beta"_s, true, false),
                run(u" "_s, false, false), run(u"gamma"_s, false, true)}},
        {"bracketIIsBoldBrownNotItalic", R"({"type":"paragraph","text":"[I]word[/I]"})",
            {run(u"word"_s, true, false, brown)}},
        {"cyrillicBIsBold", R"({"type":"paragraph","text":"[в]слово[/в]"})", {run(u"слово"_s, true, false, brown)}},
        {"termInsideBoldStaysLiteral", R"({"type":"paragraph","text":"[B]x [TERM]y[/TERM][/B]"})",
            {run(u"x [TERM]y[/TERM]"_s, true, false, brown)}},
        {"boldInsideTerm", R"({"type":"paragraph","text":"[TERM]x [B]y[/B][/TERM]"})",
            {run(u"x "_s, true, false, term, true), run(u"y"_s, true, false, brown, true)}},
        {"bidiMarksRemoved", "{\"type\":\"paragraph\",\"text\":\"a\u200fb\ufeffc\"}", {run(u"abc"_s, false, false)}},
        // A placeholder written into its own marker's text must not expand forever.
        {"selfReferringPlaceholder", R"({"type":"paragraph","text":"[B]___BOLD_0___[/B]"})", {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QList<BookDocumentTextRun> runs = runsOf(row.segment);
        // The exact text left by this input is not fixed here, so the row's empty run list is
        // unused; what counts is that parsing ends and the first run is bold. QByteArray makes the
        // comparison one of contents, not of pointers.
        if (QByteArray(row.name) == "selfReferringPlaceholder") {
            ASSERT_FALSE(runs.isEmpty());
            EXPECT_TRUE(runs.first().bold);
            continue;
        }
        EXPECT_EQ(runs, row.runs);
    }
}

TEST(BookDocumentParser, LeadingMetadataMarkersAreStripped)
{
    // An escaped "&gt;" counts as a quote mark just like ">", and a dash or colon after the token
    // goes with it. The exclamation mark is what makes a token metadata: [NOTE] and [/NOTE] stay.
    // In the last row eight rounds remove [!A] to [!H], so the ninth token survives.
    const struct {
        QString text;
        QString stripped;
    } rows[] = {
        {u"  > &gt; [!NOTE] — мәтін"_s, u"мәтін"_s},
        {u"[!TIP]: кеңес"_s, u"кеңес"_s},
        {u"[NOTE] тегі қалады"_s, u"[NOTE] тегі қалады"_s},
        {u"[/NOTE] жабылған"_s, u"[/NOTE] жабылған"_s},
        // Each round takes a quote mark and a bang token: every leading token goes, up to eight rounds.
        {u"[!A] [!B] – мәтін"_s, u"мәтін"_s},
        {u"> [!LEAD] > [!TIP]: мәтін"_s, u"мәтін"_s},
        {u"[!TIP] [B]қалың[/B]"_s, u"[B]қалың[/B]"_s},
        {u"[!A][!B][!C][!D][!E][!F][!G][!H][!I] тоғызыншы"_s, u"[!I] тоғызыншы"_s},
    };
    for (const auto &row : rows)
        EXPECT_EQ(BookDocumentParser::stripLeadingMetadataMarkers(row.text), row.stripped) << row.text.toStdString();
}

TEST(BookDocumentParser, HtmlGivesRunsUnlessTheSegmentWasEdited)
{
    // The html member wins over text when both are present: "c" appears although the text is just
    // "a b". The <br> gives the newline before "c" and the closing paragraph tag the one after it,
    // and as both are unstyled they share one run with it.
    const QList<BookDocumentTextRun> html
        = runsOf(R"({"type":"paragraph","text":"a b","html":"<p><b>a</b> <i>b</i><br>c</p>"})");
    const QList<BookDocumentTextRun> expected {
        run(u"a"_s, true, false), run(u" "_s, false, false), run(u"b"_s, false, true), run(u"\nc\n"_s, false, false)};
    EXPECT_EQ(html, expected);
    // Once edited_text exists, the old html is ignored and the edited text is read for inline
    // markers, so the markdown bold becomes a run.
    const QList<BookDocumentTextRun> edited
        = runsOf(R"({"type":"paragraph","text":"a b","html":"<p><b>a</b> b</p>","edited_text":"жаңа **сөз**"})");
    const QList<BookDocumentTextRun> fromEdit {run(u"жаңа "_s, false, false), run(u"сөз"_s, true, false)};
    EXPECT_EQ(edited, fromEdit);
}

TEST(BookDocumentParser, IndentsAndSizesFollowTheStyle)
{
    // The base size of 16 pixels is 12 points, at 0.75 points a pixel. So 2em gives 2 * 12 = 24,
    // "16px" gives 12, and a bare 20 is taken as pixels and gives 15. A missing or unreadable
    // indent falls back to 18, which is 1.5 * 12. The level 1 heading size is 1.35 * 12 = 16.2 and
    // the title size 1.45 * 12 = 17.4.
    const struct {
        const char *name;
        const char *segment;
        double indent;
        double size;
    } rows[] = {
        {"em", R"({"type":"paragraph","text":"x","style":{"text-indent":"2em"}})", 24, 12},
        {"points", R"({"type":"paragraph","text":"x","style":{"text-indent":"12pt"}})", 12, 12},
        {"pixels", R"({"type":"paragraph","text":"x","style":{"text-indent":"16px"}})", 12, 12},
        {"bare", R"({"type":"paragraph","text":"x","style":{"text-indent":"20"}})", 15, 12},
        {"none", R"({"type":"paragraph","text":"x"})", 18, 12},
        {"unreadableGivesDefault", R"({"type":"paragraph","text":"x","style":{"text-indent":"wide"}})", 18, 12},
        {"calloutNotIndented", R"({"type":"paragraph [!TIP]","text":"x"})", 0, 12},
        {"headingWithoutLevel", R"({"type":"heading","text":"x"})", 0, 16.2},
        {"title", R"({"type":"paragraph [!TITLE]","text":"x"})", 0, 17.4},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const BookDocument document = parse({segmentOf(row.segment)}, {.baseFontSize = 16, .lineHeight = 1.5});
        // A fatal assertion, because first() below needs a block to exist.
        ASSERT_EQ(document.blocks.size(), 1);
        ASSERT_TRUE(document.blocks.first().text());
        EXPECT_DOUBLE_EQ(document.blocks.first().text()->firstLineIndentPt, row.indent);
        // Sizes such as 16.2 have no exact binary form, hence the tolerance.
        EXPECT_NEAR(document.blocks.first().text()->fontSizePt, row.size, 1e-9);
    }
    // A heading without a level is sized as level 1 but is no chapter and is justified.
    const BookDocument heading = parse({segmentOf(R"({"type":"heading","text":"x"})")});
    EXPECT_EQ(heading.blocks.first().type, BookDocumentBlockType::heading);
    EXPECT_EQ(heading.blocks.first().text()->alignment, BookDocumentAlignment::justify);
}

TEST(BookDocumentParser, TablesTakeTheBestCandidateAndACaption)
{
    // In the first case data and html both hold three rows of two cells, so the tie goes to data.
    // A table read from the text itself leaves no caption, and a caption that begins with the
    // header cells, "A B", is dropped as a repeat. Short rows are filled with empty cells up to
    // the widest row.
    const struct {
        const char *name;
        const char *segment;
        QList<QStringList> rows;
        std::optional<QString> caption;
    } cases[] = {
        {"dataBeatsEqualHtml",
            R"({"type":"table","text":"Кесте 1","data":[["a","b"],["c","d"],["e","f"]],
                "html":"<table><tr><td>x</td><td>y</td></tr><tr><td>z</td><td>w</td></tr><tr><td>u</td><td>v</td></tr></table>"})",
            {{u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}, {u"e"_s, u"f"_s}}, u"Кесте 1"_s},
        {"markdownDividerDropped", R"({"type":"table","text":"| A | B |\n|:--|--:|\n| 1 | 2\u200f |"})",
            {{u"A"_s, u"B"_s}, {u"1"_s, u"2"_s}}, std::nullopt},
        {"captionRepeatingHeader", R"({"type":"table","text":"A B and more","data":[["A","B"],["1",""]]})",
            {{u"A"_s, u"B"_s}, {u"1"_s, u""_s}}, std::nullopt},
        {"shortRowsPadded", R"({"type":"table","data":[["A","B","C"],["1"]]})",
            {{u"A"_s, u"B"_s, u"C"_s}, {u"1"_s, u""_s, u""_s}}, std::nullopt},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        const BookDocument document = parse({segmentOf(row.segment)});
        ASSERT_EQ(document.blocks.size(), 1);
        ASSERT_TRUE(document.blocks.first().table());
        EXPECT_EQ(document.blocks.first().table()->rows, row.rows);
        EXPECT_EQ(document.blocks.first().table()->caption, row.caption);
    }
    // A table segment with no readable candidate yields no block at all; its text does not turn
    // into a paragraph.
    EXPECT_TRUE(parse({segmentOf(R"({"type":"table","text":"no table here"})")}).blocks.isEmpty());
}

TEST(BookDocumentParser, ImagesDividersAndDirection)
{
    BookDocumentParserConfig config;
    config.direction = Qt::RightToLeft;
    // Upper-casing is easy to recognise in the output, which proves that the transform reaches the
    // run text.
    config.textTransform = [](const QString &text) { return text.toUpper(); };
    const BookDocument document = parse({segmentOf(R"({"type":"image","url":" pics/a.png ","width":40,"height":20,
                                             "display_width":400})"),
                                            segmentOf(R"({"type":"divider"})"), segmentOf(R"({"type":"image"})"),
                                            segmentOf(R"({"type":"paragraph","text":"сөз"})")},
        config);
    // Four segments give three blocks, because the image without an address is dropped.
    ASSERT_EQ(document.blocks.size(), 3);
    ASSERT_TRUE(document.blocks.at(0).image());
    EXPECT_EQ(document.blocks.at(0).image()->url, u"pics/a.png"_s);
    // The display width replaces the stored 40. No display height is given, so the stored 20
    // stays, and the two are not scaled together.
    EXPECT_EQ(document.blocks.at(0).image()->width, 400);
    EXPECT_EQ(document.blocks.at(0).image()->height, 20);
    EXPECT_TRUE(document.blocks.at(1).isDivider());
    EXPECT_EQ(document.blocks.at(2).direction, Qt::RightToLeft);
    EXPECT_EQ(document.blocks.at(2).text()->runs.first().text, u"СӨЗ"_s);
}
