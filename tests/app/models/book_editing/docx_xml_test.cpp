/*
 * Checks the WordprocessingML that the DOCX writers produce, from inline markup and paragraphs to
 * tables and pictures. The writers return fragments, so wrap puts each one under a root element
 * that declares the namespaces, and runsOf, attributeOf and countOf read it back with
 * QXmlStreamReader. Assertions thus mostly look at the parsed elements rather than at raw strings,
 * and changes in formatting or attribute order do not break them. Expected lengths are in twips,
 * twentieths of a point, or in EMU for pictures, at 635 EMU a twip.
 */
#include "app/models/book_editing/docx_block_xml.h"
#include "app/models/book_editing/docx_inline_markup.h"
#include "app/models/book_editing/docx_segment_xml.h"
#include "app/models/book_editing/docx_xml.h"

#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace docx_xml_test {
namespace {

// The part of a w:r element that these tests look at. Bold is kept separately for ordinary and
// complex scripts, since Word takes them from two elements, w:b and w:bCs.
struct WordRun {
    QString text;
    bool bold = false;
    bool boldComplex = false;
    QString color;
    bool lineBreak = false; // a w:br before the text
    QString bidiLang;
};

// The stream reader reports an undeclared prefix as an error. Only w and r are declared here, so a
// fragment that uses another prefix has to declare it itself.
const QString kNamespaces = u"xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "_s
                            u"xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""_s;

QString wrap(const QString &xml)
{
    return u"<root "_s + kNamespaces + u">"_s + xml + u"</root>"_s;
}

// Opens a new entry at each w:r and applies the elements that follow to the last entry, skipping
// whatever comes before the first run. The mere presence of w:b counts as bold; its value is not
// read.
QList<WordRun> runsOf(const QString &xml)
{
    QList<WordRun> runs;
    QXmlStreamReader reader(wrap(xml));
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        const QStringView name = reader.qualifiedName();
        if (name == u"w:r")
            runs.append(WordRun {});
        else if (runs.isEmpty())
            continue;
        else if (name == u"w:b")
            runs.last().bold = true;
        else if (name == u"w:bCs")
            runs.last().boldComplex = true;
        else if (name == u"w:color")
            runs.last().color = reader.attributes().value(u"w:val"_s).toString();
        else if (name == u"w:br")
            runs.last().lineBreak = true;
        else if (name == u"w:lang")
            runs.last().bidiLang = reader.attributes().value(u"w:bidi"_s).toString();
        else if (name == u"w:t")
            runs.last().text += reader.readElementText();
    }
    // A parse error also ends the loop above. Without this check broken XML would look like
    // missing runs, so the fragment is printed with the message.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString() << "\n" << xml.toStdString();
    return runs;
}

// The value of an attribute on the first element of that name.
QString attributeOf(const QString &xml, const QString &element, const QString &attribute)
{
    QXmlStreamReader reader(wrap(xml));
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.qualifiedName() == element)
            return reader.attributes().value(attribute).toString();
    }
    // A missing element and a missing attribute both give an empty string, so a test that expects
    // absence should also use countOf.
    return {};
}

int countOf(const QString &xml, const QString &element)
{
    int count = 0;
    QXmlStreamReader reader(wrap(xml));
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.qualifiedName() == element)
            ++count;
    }
    return count;
}

DocxInlineMarkup::InlineRunsArgs bodyArgs(bool monochrome = false)
{
    return {.asciiFont = u"Noto Sans"_s, .complexFont = u"Noto Sans"_s, .monochrome = monochrome};
}

Segment paragraph(const QString &text, std::optional<SegmentStyle> style = std::nullopt)
{
    return Segment(SegmentFields {.type = u"paragraph"_s, .index = 0, .text = text, .style = style});
}

} // namespace

TEST(DocxXml, MarkupBecomesRunsWithTheirFormatting)
{
    {
        const QList<WordRun> runs = runsOf(DocxInlineMarkup::inlineRunsXml(u"Бұл **маңызды** сөз"_s, bodyArgs()));
        ASSERT_EQ(runs.size(), 3);
        EXPECT_EQ(runs[0].text, u"Бұл "_s);
        EXPECT_FALSE(runs[0].bold);
        EXPECT_EQ(runs[1].text, u"маңызды"_s);
        EXPECT_TRUE(runs[1].bold && runs[1].boldComplex);
        EXPECT_EQ(runs[2].text, u" сөз"_s);
        EXPECT_FALSE(runs[2].bold);
    }
    {
        // The break belongs to the run that follows it, so "c" carries it and no run holds a break
        // alone.
        const QList<WordRun> runs = runsOf(DocxInlineMarkup::inlineRunsXml(u"a<b>b</b><br>c"_s, bodyArgs()));
        ASSERT_EQ(runs.size(), 3);
        EXPECT_EQ(runs[0].text, u"a"_s);
        EXPECT_FALSE(runs[0].bold);
        EXPECT_EQ(runs[1].text, u"b"_s);
        EXPECT_TRUE(runs[1].bold);
        EXPECT_TRUE(runs[2].lineBreak);
        EXPECT_EQ(runs[2].text, u"c"_s);
        EXPECT_FALSE(runs[2].bold);
    }
    // Paragraph tags vanish without leaving a separator, so the two texts join.
    EXPECT_EQ(DocxInlineMarkup::htmlToInlineMarkers(u"<p>a</p><p>b</p>"_s), u"ab"_s);
}

TEST(DocxXml, InlineCalloutsTakeTheirIconAndPalette)
{
    // The monochrome palette changes both colours of the callout, the one of the icon and the one
    // of its text.
    const struct {
        bool monochrome;
        QString accent;
        QString text;
    } rows[] = {{false, u"2E7D32"_s, u"1B4332"_s}, {true, u"242424"_s, u"111111"_s}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.monochrome);
        const QList<WordRun> runs
            = runsOf(DocxInlineMarkup::inlineRunsXml(u"Айтылған [TIP]Кеңес[/TIP] осы"_s, bodyArgs(row.monochrome)));
        // The four runs are the text before, the icon, the callout text and the text after.
        ASSERT_EQ(runs.size(), 4);
        EXPECT_EQ(runs[1].text, u"◆ "_s);
        EXPECT_EQ(runs[1].color, row.accent);
        EXPECT_EQ(runs[2].text, u"Кеңес"_s);
        EXPECT_TRUE(runs[2].bold);
        EXPECT_EQ(runs[2].color, row.text);
    }
    // An opening marker with neither text nor closing tag still gives its icon, and nothing else.
    const QList<WordRun> lone = runsOf(DocxInlineMarkup::inlineRunsXml(u"[TIP]"_s, bodyArgs()));
    ASSERT_EQ(lone.size(), 1);
    EXPECT_EQ(lone[0].text, u"◆ "_s);
}

TEST(DocxXml, ParagraphAlignmentAndIndents)
{
    // Justified right-to-left text.
    DocxSegmentXml::Context zaze {.useZaze = true};
    const QString rtl
        = DocxSegmentXml::textSegmentXml(paragraph(u"мәтін"_s, SegmentStyle {.alignment = u"justify"_s}), zaze, false);
    // Justified right-to-left text stretches by kashida instead of widening the spaces, so the
    // plain "both" value would be wrong here.
    EXPECT_EQ(attributeOf(rtl, u"w:jc"_s, u"w:val"_s), u"mediumKashida"_s);
    EXPECT_EQ(countOf(rtl, u"w:bidi"_s), 1);
    EXPECT_EQ(runsOf(rtl).first().bidiLang, u"ug-Arab"_s);

    // A pixel is 15 twips, so 30px gives 450, and a bare number is read as pixels. At font size
    // 18, 2em is 36 pixels or 540 twips, the same as the default for a missing indent. An explicit
    // zero leaves out w:ind altogether.
    const struct {
        std::optional<QString> indent;
        QString firstLine; // empty: no w:ind
    } rows[] = {
        {u"2em"_s, u"540"_s},
        {u"12pt"_s, u"239"_s},
        {u"30px"_s, u"450"_s},
        {u"30"_s, u"450"_s},
        {std::nullopt, u"540"_s},
        {u"0"_s, QString()},
    };
    const DocxSegmentXml::Context ltr {.fontSize = 18};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.indent.value_or(u"none"_s).toStdString());
        const QString xml = DocxSegmentXml::textSegmentXml(
            paragraph(u"Мәтін"_s, SegmentStyle {.alignment = u"justify"_s, .textIndent = row.indent}), ltr, false);
        EXPECT_EQ(countOf(xml, u"w:ind"_s), row.firstLine.isEmpty() ? 0 : 1);
        EXPECT_EQ(attributeOf(xml, u"w:ind"_s, u"w:firstLine"_s), row.firstLine);
    }
    const QString centred
        = DocxSegmentXml::textSegmentXml(paragraph(u"Мәтін"_s, SegmentStyle {.alignment = u"center"_s}), ltr, false);
    // The default first-line indent of the rows above does not apply to centred text, which it
    // would push off centre.
    EXPECT_EQ(countOf(centred, u"w:ind"_s), 0);

    // The callout indent grows more slowly than the font: from size 12 to 30, a factor of 2.5, it
    // goes from 240 to 420, a factor of 1.75.
    for (const auto &[size, twips] : {std::pair {12.0, 240}, {18.0, 311}, {30.0, 420}})
        EXPECT_EQ(DocxSegmentXml::calloutIndentTwips(size), twips) << size;
}

TEST(DocxXml, TablesAndPicturesFitTheContentWidth)
{
    // The rows have three, one and two cells. The widest sets three columns of 9355 / 3 = 3118
    // twips, rounded down, and the shorter rows are filled up, which gives 3 * 3 = 9 cells.
    // Shading covers three of them, one row's worth.
    const QString table
        = DocxBlockXml::tableXml(9355, Qt::LeftToRight, false, {{u"a"_s, u"b"_s, u"c"_s}, {u"d"_s}, {u"e"_s, u"f"_s}});
    EXPECT_EQ(countOf(table, u"w:gridCol"_s), 3);
    EXPECT_EQ(attributeOf(table, u"w:gridCol"_s, u"w:w"_s), u"3118"_s);
    EXPECT_EQ(countOf(table, u"w:tc"_s), 9);
    EXPECT_EQ(countOf(table, u"w:shd"_s), 3);
    EXPECT_EQ(countOf(DocxBlockXml::tableXml(9355, Qt::LeftToRight, true, {{u"a"_s}}), u"w:shd"_s), 0);
    // Without rows an empty paragraph takes the place of the table.
    EXPECT_EQ(DocxBlockXml::tableXml(9355, Qt::LeftToRight, false, {}), u"<w:p/>"_s);

    // The picture is scaled to the full content width: 9355 * 635 = 5940425 EMU. Its height keeps
    // the 2:1 ratio, and 2970212.5 rounds up to 2970213.
    const QString picture = DocxBlockXml::imageParagraphXml(1000, 500, 2, 15000, 9355, u"rIdImage1"_s);
    EXPECT_EQ(attributeOf(picture, u"wp:extent"_s, u"cx"_s), u"5940425"_s);
    EXPECT_EQ(attributeOf(picture, u"wp:extent"_s, u"cy"_s), u"2970213"_s);
    EXPECT_EQ(attributeOf(picture, u"a:blip"_s, u"r:embed"_s), u"rIdImage1"_s);
    // Too tall for the page: scaled to the largest height.
    const QString tall = DocxBlockXml::imageParagraphXml(100, 4000, 2, 1440, 9355, u"rIdImage1"_s);
    EXPECT_EQ(attributeOf(tall, u"wp:extent"_s, u"cy"_s), QString::number(1440 * 635));
}

TEST(DocxXml, TextsDropCharactersXmlForbids)
{
    // U+0001, U+FFFE and a surrogate without its partner are not allowed in XML 1.0, not even as
    // character references, so they have to be removed rather than escaped. The tab is allowed and
    // stays.
    const QString text = u"a\u0001b\tc"_s + QChar(0xFFFE) + QChar(0xD800) + u"d"_s;
    EXPECT_EQ(DocxXml::xmlSafe(text), u"ab\tcd"_s);
    // The added "<&>" must be escaped by runXml, or the reader would fail or split the text.
    const QList<WordRun> runs
        = runsOf(DocxXml::runXml(text + u"<&>"_s, std::nullopt, std::nullopt, Qt::LeftToRight, 12));
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].text, u"ab\tcd<&>"_s);
}

} // namespace docx_xml_test
