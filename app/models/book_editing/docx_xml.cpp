/*
 * Writes the WordprocessingML of a book's body as strings: runs, paragraphs, tables, pictures,
 * dividers and page breaks. A text segment, a table cell or a divider is first described by a
 * ParagraphLook; paragraphXml then sets down its properties and runXml the characters, with escape
 * as the last step before text enters the XML. Inline formatting goes from HTML to bracket markers
 * to runs, while callouts wait in a list that numbered placeholders index. A label such as WARNING
 * chooses an icon and a palette, and monochrome swaps the colours. Between calls nothing is kept
 * but constants and compiled patterns.
 */
#include "app/models/book_editing/docx_xml.h"

#include "app/models/book_editing/book_document_parser.h"
#include "app/models/reader/reader_display_text.h"
#include "app/models/segments/segment_tag_utils.h"
#include "app/utils/text/bracket_tokens.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <gumbo.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace DocxXml {

namespace {

// The accent and the text colour that replace each label's own pair in a monochrome export.
const QString kMonoAccent = u"242424"_s;
const QString kMonoText = u"111111"_s;

// For attribute values. The quotation mark is replaced after escape has run; the other way round,
// the ampersand of its entity would be escaped again.
QString attr(const QString &text)
{
    QString out = escape(text);
    out.replace(u'"', u"&quot;"_s);
    return out;
}

// Rounds to a whole number and converts nothing. imageParagraphXml uses it for drawing sizes,
// which have to be integers.
QString twips(double value)
{
    return QString::number(qint64(std::llround(value)));
}

// Tabs count as white space: two tabs become one space, while a single tab inside a line stays.
QString collapseSpaces(QString text)
{
    static const QRegularExpression beforeLineFeed(u"[ \\t]+\\n"_s);
    static const QRegularExpression runs(u"[ \\t]{2,}"_s);
    text.replace(beforeLineFeed, u"\n"_s);
    text.replace(runs, u" "_s);
    return text;
}

// Markup removed only where there is some: the fragment parser would also drop white space at the edges.
QString cleanRunText(const QString &text)
{
    const QString plain = ReaderDisplayText::stripBidiControls(text);
    // Without a '<' the spaces at both ends are kept. inlineRunsXml relies on that when it cuts "a
    // [B]b[/B]" after "a ".
    return collapseSpaces(plain.contains(u'<') ? ReaderDisplayText::stripHtml(plain) : plain);
}

// The run is left to right even in a right-to-left paragraph, so it carries no w:rtl. Both font
// slots name the symbol face, so the icon is drawn from it whichever slot a reader picks.
QString symbolRun(const QString &text, double sizePt, const QString &color)
{
    return runXml(text, asciiFontForRole(FontRole::symbol, Qt::LeftToRight),
        complexFontForRole(FontRole::symbol, Qt::LeftToRight), Qt::LeftToRight, sizePt, {.colorHex = color});
}

// The top side is written at size 12 whatever its BorderSide says; the other sides use their own
// size. The colour may come with or without '#'.
QString borderXml(const QString &side, const BorderSide &border, bool isTop)
{
    return u"<w:%1 w:val=\"%2\" w:sz=\"%3\" w:space=\"%4\" w:color=\"%5\"/>"_s.arg(side, attr(border.style))
        .arg(isTop ? 12 : border.size)
        .arg(border.space)
        .arg(normalizedHex(border.colorHex));
}

// Markers for one HTML node, in document order.
void markersOf(const GumboNode *node, QString &out)
{
    // White space nodes are kept as well, because they hold the gaps between words of neighbouring
    // elements.
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA) {
        out += QString::fromUtf8(node->v.text.text);
        return;
    }
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE)
        return;
    const GumboElement &element = node->v.element;
    // This line feed ends as a w:br when runXml splits the text.
    if (element.tag == GUMBO_TAG_BR) {
        out += u'\n';
        return;
    }
    const auto attribute = [&](const char *name) -> std::optional<QString> {
        const GumboAttribute *found = gumbo_get_attribute(&element.attributes, name);
        return found ? std::optional<QString>(QString::fromUtf8(found->value)) : std::nullopt;
    };
    const bool bold = element.tag == GUMBO_TAG_STRONG || element.tag == GUMBO_TAG_B;
    const bool italic = element.tag == GUMBO_TAG_EM || element.tag == GUMBO_TAG_I;
    const bool underline = element.tag == GUMBO_TAG_U;
    const bool quote = element.tag == GUMBO_TAG_Q;
    bool term = false;
    // A span is a term by its data-term or term attribute, unless the value is blank or "false",
    // or by a class that contains "term" in capitals or small letters.
    if (element.tag == GUMBO_TAG_SPAN) {
        for (const char *name : {"data-term", "term"}) {
            const std::optional<QString> value = attribute(name);
            if (value && !value->trimmed().isEmpty() && value->trimmed().toLower() != u"false"_s)
                term = true;
        }
        const std::optional<QString> cssClass = attribute("class");
        if (cssClass && cssClass->contains(u"term"_s, Qt::CaseInsensitive))
            term = true;
    }
    // The flags come from one tag and exclude each other, so the order among these lines changes
    // nothing. What counts is that the pair encloses the children.
    if (bold)
        out += u"[B]"_s;
    if (italic)
        out += u"[I]"_s;
    if (underline)
        out += u"[U]"_s;
    if (quote)
        out += u"[QUOTE]"_s;
    if (term)
        out += u"[TERM]"_s;
    // The children are written between the two markers by the same function, so a term inside bold
    // text gets its pair inside the bold pair.
    for (unsigned i = 0; i < element.children.length; ++i)
        markersOf(static_cast<const GumboNode *>(element.children.data[i]), out);
    if (term)
        out += u"[/TERM]"_s;
    if (quote)
        out += u"[/QUOTE]"_s;
    if (underline)
        out += u"[/U]"_s;
    if (italic)
        out += u"[/I]"_s;
    if (bold)
        out += u"[/B]"_s;
}

QString stripLeadingMetadataMarkers(const QString &text)
{
    return BookDocumentParser::stripLeadingMetadataMarkers(text);
}

bool headingBase(const Segment &segment)
{
    return segment.baseType() == u"heading"_s;
}

// 99 lies beyond the levels that are tested for, so a heading without a level is treated as a deep
// one.
qint64 levelOf(const Segment &segment)
{
    return segment.level().value_or(99);
}

} // namespace

// XML 1.0 forbids these characters, and a single one makes a parser refuse the document, so they
// are dropped, not replaced. A control character U+0001 between a and b leaves "ab".
QString xmlSafe(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (c.isHighSurrogate()) {
            // A surrogate pair is copied as a unit and ++i steps over its second half. A half
            // without its partner is dropped.
            if (i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                out += c;
                out += text.at(++i);
            }
            continue;
        }
        if (c.isLowSurrogate() || u == 0xFFFE || u == 0xFFFF)
            continue;
        // Tab, line feed and carriage return are the only control characters below U+0020 that XML
        // 1.0 allows.
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r')
            continue;
        out += c;
    }
    return out;
}

QString escape(const QString &text)
{
    QString out = xmlSafe(text);
    // The ampersand has to go first. Replaced last, it would also hit the ampersands of the
    // entities just written for '<' and '>'. Quotation marks stay as they are, so attribute values
    // need attr.
    out.replace(u'&', u"&amp;"_s);
    out.replace(u'<', u"&lt;"_s);
    out.replace(u'>', u"&gt;"_s);
    return out;
}

// The families of the faces the project ships for each role; the symbol role takes a face holding every icon.
QString asciiFontForRole(FontRole role, Qt::LayoutDirection direction)
{
    // Only the subheading's face depends on the direction here. For the other roles the
    // right-to-left letters come from complexFontForRole.
    const bool rtl = direction == Qt::RightToLeft;
    switch (role) {
    case FontRole::body:
        return u"Noto Sans"_s;
    case FontRole::heading:
        return u"Noto Sans"_s;
    case FontRole::subheading:
        return rtl ? u"UKIJ Kesme"_s : u"Noto Serif"_s;
    case FontRole::quote:
        return u"Noto Sans"_s;
    case FontRole::symbol:
        return u"DejaVu Sans"_s;
    }
    return u"Noto Sans"_s;
}

// A right-to-left run is drawn in its complex-script face: every role names one that holds the Arabic letters.
QString complexFontForRole(FontRole role, Qt::LayoutDirection direction)
{
    // Left-to-right text gets a complex-script face too, the same one asciiFontForRole names for
    // that role.
    const bool rtl = direction == Qt::RightToLeft;
    switch (role) {
    case FontRole::body:
        return rtl ? u"Noto Sans Arabic"_s : u"Noto Sans"_s;
    case FontRole::heading:
        return rtl ? u"Noto Sans Arabic"_s : u"Noto Sans"_s;
    case FontRole::subheading:
        return rtl ? u"UKIJ Kesme"_s : u"Noto Serif"_s;
    case FontRole::quote:
        return rtl ? u"Noto Sans Arabic"_s : u"Noto Sans"_s;
    case FontRole::symbol:
        return u"DejaVu Sans"_s;
    }
    return u"Noto Sans"_s;
}

QString alignmentValue(const QString &alignment, Qt::LayoutDirection direction)
{
    const bool rtl = direction == Qt::RightToLeft;
    const QString a = alignment.trimmed().toLower();
    if (a == u"center"_s)
        return u"center"_s;
    // Right-to-left text is justified by lengthening the joins between letters, left-to-right text
    // by widening the gaps between words.
    if (a == u"justify"_s)
        return rtl ? u"mediumKashida"_s : u"both"_s;
    if (a == u"right"_s || a == u"end"_s)
        return u"right"_s;
    // What is left, "left" and unknown words included, goes to the side where the direction
    // starts, so "left" in a right-to-left paragraph gives right.
    return rtl ? u"right"_s : u"left"_s;
}

// Word counts font sizes in half points: 12 gives 24 and 10.5 gives 21. The floor of 2 keeps a
// zero or negative size out of the file.
int fontPtToHalfPoints(double points)
{
    return std::max(2, int(std::llround(points * 2)));
}

// "#c97a00" becomes "C97A00". The digits are not checked, so the caller has to pass a hex colour.
QString normalizedHex(const QString &color)
{
    QString out = color;
    out.remove(u'#');
    return out.trimmed().toUpper();
}

// The comparison ignores case, and callers add the space after the icon themselves. A new label
// belongs in paletteForLabel too, or it gets the fallback colours there, and a new icon must be a
// glyph of the symbol face.
QString iconForLabel(const QString &label)
{
    const QString l = label.toUpper();
    if (l == u"TITLE"_s)
        return {};
    if (l == u"SUBHEADING"_s)
        return u"◂"_s;
    if (l == u"QUOTE"_s)
        return u"“"_s;
    if (l == u"WARNING"_s || l == u"CAUTION"_s)
        return u"▲"_s;
    if (l == u"DANGER"_s || l == u"ERROR"_s)
        return u"■"_s;
    if (l == u"TIP"_s || l == u"SUCCESS"_s || l == u"MOTIVATION"_s || l == u"TASK"_s)
        return u"◆"_s;
    if (l == u"INFO"_s || l == u"NOTE"_s || l == u"FAQ"_s || l == u"VIDEO"_s)
        return u"●"_s;
    if (l == u"IMPORTANT"_s || l == u"FACT"_s)
        return u"★"_s;
    if (l == u"DEFINITION"_s || l == u"EXAMPLE"_s || l == u"BOOK"_s)
        return u"◈"_s;
    if (l == u"CONCLUSION"_s)
        return u"✦"_s;
    static const QSet<QString> story {u"HUMOR"_s, u"STORY"_s, u"DIALOGUE"_s, u"POEM"_s, u"SPOILER"_s, u"LEAD"_s};
    if (story.contains(l))
        return u"✧"_s;
    // Unknown labels and the empty one end here, with a plain bullet.
    return u"•"_s;
}

// The first colour is the accent, for icons and borders, and the second is for the words. The
// groups of labels are those of iconForLabel, so labels that share an icon share their colours.
Palette paletteForLabel(const QString &label)
{
    const QString l = label.toUpper();
    if (l == u"TITLE"_s)
        return {u"B7791F"_s, u"5F370E"_s};
    if (l == u"SUBHEADING"_s)
        return {u"0F95A5"_s, u"164E63"_s};
    if (l == u"QUOTE"_s)
        return {u"94A3B8"_s, u"334155"_s};
    if (l == u"WARNING"_s || l == u"CAUTION"_s)
        return {u"C97A00"_s, u"7A4A00"_s};
    if (l == u"DANGER"_s || l == u"ERROR"_s)
        return {u"C62828"_s, u"7F1D1D"_s};
    if (l == u"TIP"_s || l == u"SUCCESS"_s || l == u"MOTIVATION"_s || l == u"TASK"_s)
        return {u"2E7D32"_s, u"1B4332"_s};
    if (l == u"INFO"_s || l == u"NOTE"_s || l == u"FAQ"_s || l == u"VIDEO"_s)
        return {u"1E88E5"_s, u"0F3D66"_s};
    if (l == u"IMPORTANT"_s || l == u"FACT"_s)
        return {u"C58A10"_s, u"6B4F08"_s};
    if (l == u"DEFINITION"_s || l == u"EXAMPLE"_s || l == u"BOOK"_s)
        return {u"6366F1"_s, u"3730A3"_s};
    if (l == u"CONCLUSION"_s)
        return {u"1F2A50"_s, u"1E293B"_s};
    static const QSet<QString> story {u"HUMOR"_s, u"STORY"_s, u"DIALOGUE"_s, u"POEM"_s, u"SPOILER"_s, u"LEAD"_s};
    if (story.contains(l))
        return {u"8B5CF6"_s, u"4C1D95"_s};
    // This is also the pair for the empty label, which textSegmentXml passes for plain text and
    // for a heading without a tag.
    return {u"64748B"_s, u"334155"_s};
}

// In monochrome the label does not matter, and the kinds are told apart by icons, borders and
// indents.
Palette resolvedPaletteForLabel(const QString &label, bool monochrome)
{
    return monochrome ? Palette {kMonoAccent, kMonoText} : paletteForLabel(label);
}

QString runXml(const QString &text, const std::optional<QString> &asciiFont, const std::optional<QString> &complexFont,
    Qt::LayoutDirection direction, double sizePt, const RunFormat &format)
{
    // A missing font means the body face of the direction. A string that is present but empty is
    // used as it is.
    const QString ascii = asciiFont.value_or(asciiFontForRole(FontRole::body, direction));
    const QString complex = complexFont.value_or(complexFontForRole(FontRole::body, direction));
    const int half = fontPtToHalfPoints(sizePt);
    // The run properties in the schema's sequence (rFonts, b, bCs, i, iCs, color, sz, szCs, u, rtl, lang): strict
    // readers refuse another order.
    QString out = u"<w:r><w:rPr>"_s;
    out += u"<w:rFonts w:ascii=\"%1\" w:hAnsi=\"%1\" w:eastAsia=\"%1\" w:cs=\"%2\"/>"_s.arg(attr(ascii), attr(complex));
    // Bold, italic and size are written twice, once plain and once in the Cs form. Readers take
    // the Cs form for a run marked w:rtl, so Arabic text would lose its formatting without it.
    if (format.bold)
        out += u"<w:b/><w:bCs/>"_s;
    if (format.italic)
        out += u"<w:i/><w:iCs/>"_s;
    if (format.colorHex)
        out += u"<w:color w:val=\"%1\"/>"_s.arg(attr(normalizedHex(*format.colorHex)));
    out += u"<w:sz w:val=\"%1\"/><w:szCs w:val=\"%1\"/>"_s.arg(half);
    if (format.underline)
        out += u"<w:u w:val=\"single\"/>"_s;
    // w:rtl makes the reader use the complex-script font and properties set above; the paragraph's
    // own w:bidi does not do that for its runs.
    if (direction == Qt::RightToLeft)
        out += u"<w:rtl/><w:lang w:bidi=\"ug-Arab\"/>"_s;
    out += u"</w:rPr>"_s;
    // "a\n\nb" gives a, two breaks and b: an empty line adds its break but no w:t.
    const QStringList lines = text.split(u'\n');
    if (lines.size() == 1 && lines.first().isEmpty()) {
        out += u"<w:t xml:space=\"preserve\"></w:t>"_s;
    } else {
        // The preserve attribute keeps the spaces at the ends of a piece. Without it a reader may
        // drop them, and words in neighbouring runs would join.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                out += u"<w:br/>"_s;
            if (!lines.at(i).isEmpty())
                out += u"<w:t xml:space=\"preserve\">"_s + escape(lines.at(i)) + u"</w:t>"_s;
        }
    }
    out += u"</w:r>"_s;
    return out;
}

QString paragraphXml(const ParagraphLook &look)
{
    // The paragraph properties in the schema's sequence (pStyle, keepNext, keepLines, pageBreakBefore, pBdr, bidi,
    // spacing, ind, jc), not in the order they are decided: strict readers refuse another order.
    QString out = u"<w:p><w:pPr>"_s;
    if (look.styleId)
        out += u"<w:pStyle w:val=\"%1\"/>"_s.arg(attr(*look.styleId));
    // A style whose name begins with Heading brings keepNext by itself. The subheading in
    // textSegmentXml sets only keepLines and depends on this to stay with the text below it.
    if (look.keepNext || (look.styleId && look.styleId->startsWith(u"Heading"_s)))
        out += u"<w:keepNext/>"_s;
    if (look.keepLines)
        out += u"<w:keepLines/>"_s;
    if (look.pageBreakBefore)
        out += u"<w:pageBreakBefore/>"_s;
    // The border element is written only when a side is set. Its children have a fixed sequence
    // too: top, left, bottom, right.
    if (look.top || look.left || look.bottom || look.right) {
        out += u"<w:pBdr>"_s;
        if (look.top)
            out += borderXml(u"top"_s, *look.top, true);
        if (look.left)
            out += borderXml(u"left"_s, *look.left, false);
        if (look.bottom)
            out += borderXml(u"bottom"_s, *look.bottom, false);
        if (look.right)
            out += borderXml(u"right"_s, *look.right, false);
        out += u"</w:pBdr>"_s;
    }
    if (look.direction == Qt::RightToLeft)
        out += u"<w:bidi/>"_s;
    // A line value of 360 with the rule auto is one and a half lines.
    out += u"<w:spacing w:before=\"%1\" w:after=\"%2\" w:line=\"360\" w:lineRule=\"auto\"/>"_s.arg(look.spacingBefore)
               .arg(look.spacingAfter);
    // These are optionals, so a 0 that was set is written as 0. A first line indent and a hanging
    // one exclude each other in Word, and textSegmentXml sets at most one of the two.
    if (look.leftIndent || look.rightIndent || look.firstLineIndent || look.hangingIndent) {
        out += u"<w:ind"_s;
        if (look.leftIndent)
            out += u" w:left=\"%1\""_s.arg(*look.leftIndent);
        if (look.rightIndent)
            out += u" w:right=\"%1\""_s.arg(*look.rightIndent);
        if (look.firstLineIndent)
            out += u" w:firstLine=\"%1\""_s.arg(*look.firstLineIndent);
        if (look.hangingIndent)
            out += u" w:hanging=\"%1\""_s.arg(*look.hangingIndent);
        out += u"/>"_s;
    }
    out += u"<w:jc w:val=\"%1\"/>"_s.arg(alignmentValue(look.alignment, look.direction));
    out += u"</w:pPr>"_s;
    // Ready runs win, even when the string is empty. The text, fonts, size and format of the look
    // count only without them.
    if (look.runsXml)
        out += *look.runsXml;
    else
        out += runXml(look.text, look.asciiFont, look.complexFont, look.direction, look.sizePt, look.format);
    out += u"</w:p>"_s;
    return out;
}

QString htmlToInlineMarkers(const QString &text)
{
    // Text without a '<' skips the parser and keeps its white space and its entities as they are.
    if (!text.contains(u'<'))
        return text;
    const QByteArray utf8 = text.toUtf8();
    GumboOptions options = kGumboDefaultOptions;
    // The text is read as the inside of a div, and its nodes hang directly under the root, which
    // the loop below relies on.
    options.fragment_context = GUMBO_TAG_DIV;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    GumboOutput *output = gumbo_parse_with_options(&options, utf8.constData(), std::size_t(utf8.size()));
    if (!output || !output->root)
        return text;
    // Frees the whole tree on return. By then markersOf has copied the node texts into out, so the
    // result does not point into it.
    std::unique_ptr<GumboOutput, void (*)(GumboOutput *)> owned(
        output, [](GumboOutput *out) { gumbo_destroy_output(&kGumboDefaultOptions, out); });
    QString out;
    const GumboVector &nodes = output->root->v.element.children;
    for (unsigned i = 0; i < nodes.length; ++i)
        markersOf(static_cast<const GumboNode *>(nodes.data[i]), out);
    // Markup that yields neither text nor a marker goes to the plain stripper instead.
    return out.isEmpty() ? ReaderDisplayText::stripHtml(text) : out;
}

// A known marker comes back as [NAME] or [/NAME] in capitals, and other tokens give nothing. The
// strict tag parser has the first say, then a tolerant reading follows for tokens that were typed
// or damaged by hand.
std::optional<QString> canonicalizeInlineMarkerToken(const QString &token)
{
    const auto marker = [](const QString &name, bool closing) -> std::optional<QString> {
        if (name == u"B"_s || name == u"TERM"_s || name == u"I"_s)
            return closing ? u"[/%1]"_s.arg(name) : u"[%1]"_s.arg(name);
        return std::nullopt;
    };
    if (const std::optional<ParsedSegmentTagToken> parsed = SegmentTagUtils::parseBracketTagToken(token)) {
        if (const std::optional<QString> found = marker(parsed->name, parsed->isClosing))
            return found;
        if (parsed->name == u"QUOTE"_s && !parsed->hasBang)
            return parsed->isClosing ? u"[/QUOTE]"_s : u"[QUOTE]"_s;
        if (const std::optional<QString> callout = SegmentTagUtils::normalizeInlineCalloutToken(parsed->name))
            return parsed->isClosing ? u"[/%1]"_s.arg(*callout) : u"[%1]"_s.arg(*callout);
    }
    const QString trimmed = token.trimmed();
    if (trimmed.size() <= 2 || !trimmed.startsWith(u'[') || !trimmed.endsWith(u']'))
        return std::nullopt;
    QString inner = trimmed.mid(1, trimmed.size() - 2);
    // Compiled once: a hostile book holds thousands of bracket tokens.
    static const QRegularExpression blank(u"\\s"_s);
    // The tolerant reading of "[ / t e r m ]": without blanks it is "/term", the slash makes it
    // closing, and the capitals give TERM, so the result is [/TERM].
    inner.remove(blank);
    bool closing = false;
    if (inner.startsWith(u'/')) {
        closing = true;
        inner.remove(0, 1);
    }
    // A slash on either side means closing, so [B/] is the same as [/B].
    if (inner.endsWith(u'/')) {
        closing = true;
        inner.chop(1);
    }
    inner.remove(u'*');
    // Cyrillic letters that look like B and I. They are mapped before the comparison, as toUpper
    // would leave them Cyrillic and marker would not know them.
    inner.replace(u'В', u'B').replace(u'в', u'B').replace(u'І', u'I').replace(u'і', u'I');
    const QString upper = inner.toUpper();
    if (const std::optional<QString> found = marker(upper, closing))
        return found;
    // Tokens such as [/] or [**] have no name left at this point.
    if (upper.isEmpty())
        return std::nullopt;
    if (const std::optional<QString> callout = SegmentTagUtils::normalizeInlineCalloutToken(upper))
        return closing ? u"[/%1]"_s.arg(*callout) : u"[%1]"_s.arg(*callout);
    return std::nullopt;
}

QString normalizeInlineMarkerTokens(const QString &text)
{
    // At most 24 characters between the brackets.
    return bracketTokens::rewrite(text, 24, canonicalizeInlineMarkerToken);
}

// Moves each callout that has an end into entries and leaves a numbered placeholder in the text.
// The body runs to the nearest end token of the same name, may span lines and is reduced to plain
// words, so formatting inside a callout is not kept.
QString extractInlineCalloutTags(const QString &text, QList<InlineCalloutEntry> &entries)
{
    if (!text.contains(u'['))
        return text;
    // The names never change: the pattern is compiled once, not for every paragraph of a book.
    static const QRegularExpression pattern(
        u"\\[\\s*(%1)\\s*\\]([\\s\\S]*?)\\[\\s*(?:/\\s*\\1|\\1\\s*/|\\1)\\s*\\]"_s.arg(
            SegmentTagUtils::inlineCalloutRegexAlternation()),
        QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    // A replacement holds no bracket, so each pass leaves fewer tokens to match and the loop ends
    // by itself. The guard caps the number of passes.
    for (int guard = 0; guard < 10000; ++guard) {
        const QRegularExpressionMatch match = pattern.match(out);
        if (!match.hasMatch())
            break;
        const std::optional<QString> label = SegmentTagUtils::normalizeInlineCalloutToken(match.captured(1));
        QString replacement;
        // The size of the list before the append is the new entry's index. A match whose name has
        // no label is cut out together with its body.
        if (label) {
            replacement = u"___CALLOUT_%1___"_s.arg(entries.size());
            entries.append({*label, sanitizePlainText(match.captured(2))});
        }
        out.replace(match.capturedStart(), match.capturedLength(), replacement);
    }
    return out;
}

// Works on callout tokens that stand alone, after extractInlineCalloutTags has taken those with an
// end. An opening one becomes a placeholder with an empty text, later drawn as an icon alone; a
// closing one just disappears.
QString replaceStandaloneInlineCalloutTokens(const QString &text, QList<InlineCalloutEntry> &entries)
{
    if (!text.contains(u'['))
        return text;
    static const QSet<QString> formatting {u"B"_s, u"TERM"_s, u"I"_s, u"QUOTE"_s};
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i) == u'[') {
            const qsizetype close = text.indexOf(u']', i + 1);
            // At most 48 characters may stand between the brackets. A longer token is copied as
            // ordinary text.
            if (close > i && close - i <= 49) {
                const QString token = text.mid(i, close - i + 1);
                const QString canonical = canonicalizeInlineMarkerToken(token).value_or(token);
                const std::optional<ParsedSegmentTagToken> parsed = SegmentTagUtils::parseBracketTagToken(canonical);
                if (parsed && !parsed->hasBang) {
                    const std::optional<QString> label = SegmentTagUtils::normalizeInlineCalloutToken(parsed->name);
                    if (label && !formatting.contains(*label)) {
                        if (!parsed->isClosing) {
                            out += u"___CALLOUT_%1___"_s.arg(entries.size());
                            entries.append({*label, QString()});
                        }
                        // Jumps over the whole token, closing ones included, so none of its
                        // characters reach the output.
                        i = close + 1;
                        continue;
                    }
                }
            }
        }
        // Moves on by one character even at a '[', so that in "[a [X]" the inner token is still
        // tried.
        out += text.at(i++);
    }
    return out;
}

// Unlike sanitizePlainText, this leaves bracket tokens where they are.
QString sanitizeInlineRunText(const QString &text)
{
    if (text.isEmpty())
        return text;
    return cleanRunText(text);
}

// Reduces text to its words for callout bodies, table cells, quotes and list items. Markers are
// brought to one spelling first, so the stripping steps meet a single form of each.
QString sanitizePlainText(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString out = stripLeadingMetadataMarkers(normalizeInlineMarkerTokens(text));
    out = SegmentTagUtils::stripDanglingRenderTokens(out, {}, SegmentTagUtils::InlineFormatting::Strip);
    // Catches tokens the step above left, if they open with at least two capitals or underscores
    // and have at most 64 further characters. The space put in their place keeps the neighbouring
    // words apart, and collapseSpaces then shortens doubled ones.
    static const QRegularExpression tokens(u"\\[/?[A-Z_]{2,32}(?:[^\\]]{0,64})?\\]"_s);
    out.replace(tokens, u" "_s);
    return collapseSpaces(out).trimmed();
}

// Writes text with inline markup as runs in a single pass. The steps before the scan bring HTML,
// loose markers and callouts to the few forms the pattern knows, and each needs the result of the
// one before it.
QString inlineRunsXml(const QString &raw, const InlineRunsArgs &args)
{
    QString text = stripLeadingMetadataMarkers(normalizeInlineMarkerTokens(htmlToInlineMarkers(raw)));
    QList<InlineCalloutEntry> entries;
    // Both callout steps fill the same list, so the placeholder numbers go on counting and stay
    // valid as indexes.
    text = extractInlineCalloutTags(text, entries);
    text = replaceStandaloneInlineCalloutTokens(text, entries);
    text = ReaderDisplayText::stripBidiControls(text);

    // One pattern finds placeholders, markers and asterisks, so they are met in the order of the
    // text. An asterisk behind a backslash is not a marker and stays in the text together with the
    // backslash.
    static const QRegularExpression scan(
        u"___CALLOUT_(\\d+)___|\\[\\s*(/?)\\s*(B|TERM|I|U|QUOTE)\\s*(/?)\\s*\\]|\\*\\*|(?<!\\\\)\\*(?!\\*)"_s,
        QRegularExpression::CaseInsensitiveOption);
    // One switch for each kind of formatting, with no count of nesting. Double and single
    // asterisks have their own, so closing ** does not end a bold that [B] opened.
    bool bold = false, term = false, italic = false, underline = false, quote = false, doubleStar = false, star = false;
    QString out;
    bool wrote = false;
    // Writes the text gathered since the last marker with the switches as they stand now. It
    // therefore has to run before a marker changes one.
    const auto flush = [&](const QString &piece) {
        const QString clean = cleanRunText(piece);
        if (clean.isEmpty())
            return;
        out += runXml(clean, args.asciiFont, args.complexFont, args.direction, args.sizePt,
            {.bold = args.bold || bold || doubleStar || term,
                .italic = args.italic || italic || star || quote,
                .underline = args.underline || underline || term,
                .colorHex = args.colorHex});
        wrote = true;
    };
    qsizetype at = 0;
    QRegularExpressionMatchIterator it = scan.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // "a **b** c" is written as "a ", then a bold "b", then " c": each marker first flushes
        // what stood before it, and the last piece follows the loop.
        flush(text.mid(at, match.capturedStart() - at));
        at = match.capturedEnd();
        const QString whole = match.captured(0);
        if (!match.captured(1).isEmpty()) {
            const int index = match.captured(1).toInt();
            // A number that has no entry, such as 7 in a list of two, writes nothing, and the
            // placeholder is left out of the text.
            if (index >= 0 && index < entries.size()) {
                const InlineCalloutEntry &entry = entries.at(index);
                const Palette palette = resolvedPaletteForLabel(entry.label, args.monochrome);
                out += symbolRun(iconForLabel(entry.label) + u' ', args.sizePt, palette.accent);
                // The entry's text is empty for a callout that stood alone, and the icon is then
                // the whole of it. An open term does not underline a callout's body, though an
                // open underline does.
                if (!entry.text.trimmed().isEmpty())
                    out += runXml(entry.text, args.asciiFont, args.complexFont, args.direction, args.sizePt,
                        {.bold = true,
                            .italic = args.italic || italic || star || quote,
                            .underline = args.underline || underline,
                            .colorHex = palette.text});
                wrote = true;
            }
        } else if (!match.captured(3).isEmpty()) {
            // A slash may stand before or after the name, as the pattern itself allows.
            const bool closing = !match.captured(2).isEmpty() || !match.captured(4).isEmpty();
            const QString name = match.captured(3).toUpper();
            bool &flag = name == u"B"_s ? bold
                : name == u"TERM"_s     ? term
                : name == u"I"_s        ? italic
                : name == u"U"_s        ? underline
                                        : quote;
            // The marker sets the state instead of toggling it, so a second opening marker or a
            // stray closing one does no harm to the text that follows.
            flag = !closing;
        } else if (whole == u"**"_s) {
            // The same sign opens and closes, so an odd number of them leaves the bold on up to
            // the end of the text.
            doubleStar = !doubleStar;
        } else {
            star = !star;
        }
    }
    flush(text.mid(at));
    // Happens when the text holds no visible piece and no callout. The paragraph then still gets a
    // run that carries its font and size.
    if (!wrote) {
        out += runXml(cleanRunText(text), args.asciiFont, args.complexFont, args.direction, args.sizePt,
            {.bold = args.bold, .italic = args.italic, .underline = args.underline, .colorHex = args.colorHex});
    }
    return out;
}

Qt::LayoutDirection segmentDirection(const Segment &segment, const Context &context)
{
    // The transformed text is right to left whatever the segment's style says.
    if (context.useZaze)
        return Qt::RightToLeft;
    // Once there is a style, it decides alone: a missing direction or any value but "rtl" means
    // left to right, and ambient is not asked.
    if (segment.style())
        return segment.style()->direction && segment.style()->direction->trimmed().toLower() == u"rtl"_s
            ? Qt::RightToLeft
            : Qt::LeftToRight;
    return context.ambient;
}

QString segmentDocumentExportText(const Segment &segment, const Context &context)
{
    // A card's text comes from the book's fields, not from the segment. The blank fields are
    // skipped, so no empty line appears between the others.
    if (segment.isBookCard() && segment.book()) {
        QStringList lines;
        for (const std::optional<QString> &part :
            {segment.book()->title, segment.book()->author, segment.book()->description}) {
            if (part && !part->trimmed().isEmpty())
                lines.append(part->trimmed());
        }
        return lines.join(u'\n').trimmed();
    }
    // For a video the text is its address: the url if present, otherwise the source, otherwise
    // nothing.
    if (segment.baseType() == u"video"_s)
        return segment.url().value_or(segment.source().value_or(QString())).trimmed();
    QString display = BookDocumentParser::plainText(segment);
    if (context.useZaze && context.zazeTransform)
        display = context.zazeTransform(display);
    static const QRegularExpression beforeLineFeed(u"[ \\t]+\\n"_s);
    return sanitizePlainText(display).replace(beforeLineFeed, u"\n"_s).trimmed();
}

QString segmentExportAlignment(const Segment &segment, Qt::LayoutDirection direction)
{
    const bool headingLike = segment.hasTag(u"TITLE"_s) || segment.hasTag(u"SUBHEADING"_s) || headingBase(segment);
    const bool rtl = direction == Qt::RightToLeft;
    // The style is passed over for right-to-left headings and for a value outside the four.
    // "start", for example, falls through to the rules by kind below.
    if (!(rtl && headingLike) && segment.style() && segment.style()->alignment) {
        const QString a = segment.style()->alignment->trimmed().toLower();
        if (a == u"center"_s || a == u"right"_s || a == u"left"_s || a == u"justify"_s)
            return a;
    }
    if (rtl && headingLike)
        return u"center"_s;
    if (segment.hasTag(u"TITLE"_s))
        return u"center"_s;
    // A heading without a level counts as 99 and misses this line, so without a style it ends as
    // justify when it reads left to right.
    if (headingBase(segment) && levelOf(segment) <= 1)
        return u"center"_s;
    if (segment.hasTag(u"SUBHEADING"_s))
        return rtl ? u"right"_s : u"left"_s;
    return u"justify"_s;
}

std::optional<QString> segmentCalloutLabel(const Segment &segment)
{
    // Cards and videos get their label before tags and class are looked at, so a tag on them does
    // not change it.
    if (segment.isBookCard())
        return u"BOOK"_s;
    if (segment.baseType() == u"video"_s)
        return u"VIDEO"_s;
    static const QSet<QString> callouts {u"WARNING"_s, u"CAUTION"_s, u"DANGER"_s, u"ERROR"_s, u"INFO"_s, u"NOTE"_s,
        u"TIP"_s, u"SUCCESS"_s, u"IMPORTANT"_s, u"LEAD"_s, u"CONCLUSION"_s, u"DEFINITION"_s, u"EXAMPLE"_s, u"FACT"_s,
        u"FAQ"_s, u"MOTIVATION"_s, u"HUMOR"_s, u"SPOILER"_s, u"STORY"_s, u"DIALOGUE"_s, u"POEM"_s, u"TASK"_s};
    for (const QString &tag : segment.specialTags()) {
        const QString name = SegmentTagUtils::normalizeTagToken(tag);
        if (callouts.contains(name))
            return name;
    }
    if (segment.style() && segment.style()->cssClass) {
        const QString c = segment.style()->cssClass->trimmed().toLower();
        // The class note becomes INFO. NOTE comes from a tag or from the class sidebar.
        if (c == u"note"_s || c == u"info"_s)
            return u"INFO"_s;
        if (c == u"warning"_s)
            return u"WARNING"_s;
        if (c == u"sidebar"_s)
            return u"NOTE"_s;
    }
    return std::nullopt;
}

// The result is empty for blank text, an unknown unit or a value that is not finite, which lets
// the caller tell "no value" from a real 0.
std::optional<double> parseTextIndentPx(const QString &value, double fontSize)
{
    QString v = value.trimmed().toLower();
    if (v.isEmpty())
        return std::nullopt;
    double factor = 1;
    if (v.endsWith(u"em"_s)) {
        factor = fontSize;
        v.chop(2);
    } else if (v.endsWith(u"pt"_s)) {
        // A point is taken as 1.33 px, so "9pt" gives 11.97.
        factor = 1.33;
        v.chop(2);
    } else if (v.endsWith(u"px"_s)) {
        v.chop(2);
    }
    bool ok = false;
    const double number = v.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number * factor;
}

// Returns an indent for plain body text only. Centred text gets none, as it would be pushed off
// the middle, and neither do the kinds that have indents of their own.
std::optional<int> segmentFirstLineIndentTwips(const Segment &segment, const QString &alignment, const Context &context)
{
    for (const char16_t *tag : {u"TITLE", u"SUBHEADING", u"QUOTE", u"LIST_DOT"}) {
        if (segment.hasTag(QString::fromUtf16(tag)))
            return std::nullopt;
    }
    const QString base = segment.baseType();
    if (base == u"heading"_s || base == u"video"_s || base == u"table"_s || segment.isImage() || segment.isDivider()
        || segment.isBookCard() || segmentCalloutLabel(segment)
        || segmentDocumentExportText(segment, context).trimmed().isEmpty() || alignment == u"center"_s)
        return std::nullopt;
    std::optional<double> px;
    if (segment.style() && segment.style()->textIndent)
        px = parseTextIndentPx(*segment.style()->textIndent, context.fontSize);
    // 15 twips make a pixel at 96 dpi. With font size 20 the default is 40 px, or 600 twips; a
    // style value of "10px" gives 150 instead.
    const double value = px.value_or(context.fontSize * 2);
    if (value > 0)
        return int(std::llround(value * 15));
    return std::nullopt;
}

int calloutIndentTwips(double fontSize)
{
    // The bounds apply in pixels, before the change to twips, so the result lies between 240 and
    // 420.
    return int(std::llround(std::clamp(fontSize * 1.15, 16.0, 28.0) * 15));
}

bool isChapterStart(const Segment &segment)
{
    return segment.hasTag(u"TITLE"_s) || (headingBase(segment) && levelOf(segment) < 2);
}

QString textSegmentXml(const Segment &segment, const Context &context, bool pageBreakBefore)
{
    // exportText is free of markers and serves quotes and list items; raw keeps its markers for
    // inlineRunsXml. Both go through the same transform.
    const QString exportText = segmentDocumentExportText(segment, context);
    QString raw = BookDocumentParser::plainText(segment);
    if (context.useZaze && context.zazeTransform)
        raw = context.zazeTransform(raw);
    const Qt::LayoutDirection direction = segmentDirection(segment, context);
    const bool rtl = direction == Qt::RightToLeft;
    QString alignment = segmentExportAlignment(segment, direction);
    const bool isHeadingBase = headingBase(segment);
    const double size = segment.hasTag(u"TITLE"_s) || segment.hasTag(u"SUBHEADING"_s) || isHeadingBase ? 16 : 12;
    const bool title = segment.hasTag(u"TITLE"_s) || (isHeadingBase && levelOf(segment) < 2);
    const bool heading = isHeadingBase && !title;
    const bool subheading = segment.hasTag(u"SUBHEADING"_s);
    const bool quote = segment.hasTag(u"QUOTE"_s);
    const bool listItem = segment.hasTag(u"LIST_DOT"_s);
    const bool term = segment.hasTag(u"TERM"_s);
    // Titles, headings, subheadings and quotes have a look of their own, so a callout tag on them
    // is not considered.
    const std::optional<QString> callout
        = title || heading || subheading || quote ? std::nullopt : segmentCalloutLabel(segment);
    const QString paletteLabel = title ? u"TITLE"_s
        : subheading                   ? u"SUBHEADING"_s
        : quote                        ? u"QUOTE"_s
                                       : callout.value_or(QString());
    const Palette palette = resolvedPaletteForLabel(paletteLabel, context.monochrome);
    const bool centredHeading = rtl && (title || heading || subheading);
    if (centredHeading)
        alignment = u"center"_s;

    // A right-to-left subheading takes the heading face, and only a left-to-right one the
    // subheading face.
    const FontRole role = title || heading || centredHeading ? FontRole::heading
        : subheading                                         ? FontRole::subheading
                                                             : FontRole::body;
    const QString ascii = asciiFontForRole(role, direction);
    const QString complex = complexFontForRole(role, direction);
    const bool underlined = segment.isUnderlined();

    QString runs;
    if (callout) {
        runs = symbolRun(iconForLabel(*callout) + u' ', 12, palette.accent);
        runs += inlineRunsXml(raw,
            {.asciiFont = asciiFontForRole(FontRole::body, direction),
                .complexFont = complexFontForRole(FontRole::body, direction),
                .colorHex = palette.text,
                .direction = direction,
                .italic = term,
                .underline = underlined,
                .sizePt = 12,
                .monochrome = context.monochrome});
    } else if (quote) {
        // The mark is drawn at 15 pt beside words of 12 pt and in the accent colour. The words
        // follow as one italic run.
        runs = symbolRun(u"“ "_s, 15, palette.accent);
        runs += runXml(exportText, asciiFontForRole(FontRole::quote, direction),
            complexFontForRole(FontRole::quote, direction), direction, 12, {.italic = true, .colorHex = palette.text});
    } else if (listItem) {
        runs = symbolRun(u"• "_s, 12, u"475569"_s);
        runs += runXml(exportText, ascii, complex, direction, 12, {.italic = term, .underline = underlined});
    } else {
        const bool strong = title || heading || subheading;
        runs = inlineRunsXml(raw,
            {.asciiFont = ascii,
                .complexFont = complex,
                .colorHex = strong ? std::optional<QString>(palette.text) : std::nullopt,
                .direction = direction,
                .bold = strong,
                .italic = term,
                .underline = underlined,
                .sizePt = size,
                .monochrome = context.monochrome});
    }

    ParagraphLook look {.alignment = alignment, .direction = direction, .sizePt = size};
    look.pageBreakBefore = pageBreakBefore;
    look.runsXml = runs;
    const QString topRule = context.monochrome ? u"2E2E2E"_s : u"E7D8BF"_s;
    // The borders follow the kind. A heading that also has the subheading tag is dealt with here,
    // since this test comes first.
    if (title || heading) {
        look.styleId = title ? u"Heading1"_s : u"Heading2"_s;
        look.top = BorderSide {topRule, 12};
        look.bottom = BorderSide {palette.accent, 18};
        look.keepLines = look.keepNext = true;
    } else if (subheading) {
        look.styleId = u"Heading2"_s;
        look.bottom = BorderSide {context.monochrome ? u"2E2E2E"_s : u"C7EAF0"_s, 12};
        (rtl ? look.right : look.left) = BorderSide {palette.accent, 20};
        look.keepLines = true;
    } else if (quote) {
        (rtl ? look.right : look.left) = BorderSide {palette.accent, 20};
        // 240 twips on both sides set the quote in, whichever side has the bar.
        look.leftIndent = look.rightIndent = 240;
    } else if (listItem) {
        look.leftIndent = 360;
        look.hangingIndent = 240;
    } else if (callout) {
        // One dashed border for the four sides makes a frame round the callout in its accent
        // colour.
        const BorderSide dashed {palette.accent, 12, u"dashSmallGap"_s, 6};
        look.top = look.bottom = look.left = look.right = dashed;
        const int indent = calloutIndentTwips(context.fontSize);
        // The side opposite the start gets a written 0, not a missing value, so an indent from a
        // style does not show through.
        look.leftIndent = rtl ? 0 : indent;
        look.rightIndent = rtl ? indent : 0;
        look.hangingIndent = indent;
    } else {
        look.firstLineIndent = segmentFirstLineIndentTwips(segment, alignment, context);
    }
    return paragraphXml(look);
}

// Three diamonds, the middle one a little larger and in its own colour, stand over a thin line.
// The spaces belong to the outer runs, and the line is the paragraph's bottom border.
QString dividerParagraphXml(bool monochrome)
{
    const QString outer = monochrome ? u"2E2E2E"_s : u"94A3B8"_s;
    const QString inner = monochrome ? u"111111"_s : u"C28C4A"_s;
    ParagraphLook look {.alignment = u"center"_s, .direction = Qt::LeftToRight, .sizePt = 9};
    look.spacingBefore = 220;
    look.spacingAfter = 180;
    look.bottom = BorderSide {monochrome ? u"2E2E2E"_s : u"D1D5DB"_s, 10};
    look.runsXml = symbolRun(u"◇ "_s, 9, outer) + symbolRun(u"◆"_s, 10, inner) + symbolRun(u" ◇"_s, 9, outer);
    return paragraphXml(look);
}

// The first row is the header. The columns follow the longest row, and shorter rows are filled up
// with empty cells, since each row needs a cell for each column of the grid.
QString tableXml(int contentWidth, Qt::LayoutDirection direction, bool monochrome, const QList<QStringList> &rows)
{
    qsizetype columns = 0;
    for (const QStringList &row : rows)
        columns = std::max(columns, row.size());
    // Returning here also keeps the division below from meeting zero columns, as with a list of
    // empty rows.
    if (rows.isEmpty() || columns == 0)
        return emptyParagraph();
    // A width of 9360 over 4 columns gives 2340 each. Over 20 it would be 468, so the floor of 720
    // applies. The grid and the cells use the same number.
    const int width = std::max(720, int(contentWidth / columns));
    // A pct width is counted in fiftieths of a percent, so 5000 is the full width of the text.
    QString out = u"<w:tbl><w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/><w:tblBorders>"_s;
    for (const char16_t *side : {u"top", u"left", u"bottom", u"right"})
        out += u"<w:%1 w:val=\"single\" w:sz=\"6\" w:space=\"0\" w:color=\"BFBFBF\"/>"_s.arg(QString::fromUtf16(side));
    out += u"<w:insideH w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"D9D9D9\"/>"_s
           u"<w:insideV w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"D9D9D9\"/></w:tblBorders></w:tblPr>"_s;
    out += u"<w:tblGrid>"_s;
    for (qsizetype c = 0; c < columns; ++c)
        out += u"<w:gridCol w:w=\"%1\"/>"_s.arg(width);
    out += u"</w:tblGrid>"_s;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const bool header = r == 0;
        out += u"<w:tr>"_s;
        for (qsizetype c = 0; c < columns; ++c) {
            out += u"<w:tc><w:tcPr><w:tcW w:w=\"%1\" w:type=\"dxa\"/>"_s.arg(width);
            if (header && !monochrome)
                out += u"<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"F5EFE2\"/>"_s;
            out += u"</w:tcPr>"_s;
            // A missing cell is an empty string and still gets its paragraph, because Word does
            // not accept a cell without one.
            const QString cell = c < rows.at(r).size() ? sanitizePlainText(rows.at(r).at(c)).trimmed() : QString();
            const FontRole role = header ? FontRole::heading : FontRole::body;
            ParagraphLook look {.alignment = direction == Qt::RightToLeft ? u"right"_s : u"left"_s,
                .direction = direction,
                .sizePt = 12,
                .text = cell};
            look.format.bold = header;
            // The header stays bold in both modes; monochrome only drops the fill and darkens the
            // text colour.
            if (header)
                look.format.colorHex = monochrome ? u"111111"_s : u"6B4F08"_s;
            look.asciiFont = asciiFontForRole(role, direction);
            look.complexFont = complexFontForRole(role, direction);
            look.keepLines = true;
            out += paragraphXml(look);
            out += u"</w:tc>"_s;
        }
        out += u"</w:tr>"_s;
    }
    out += u"</w:tbl>"_s;
    return out;
}

QString imageParagraphXml(
    int widthPx, int heightPx, int pictureId, int largestHeight, int contentWidth, const QString &relationshipId)
{
    // Drawing sizes are in EMU: 9525 to a pixel at 96 dpi and 635 to a twip. The limits come in
    // twips, so both sides are brought to one unit before they are compared.
    double cx = double(widthPx) * 9525;
    double cy = double(heightPx) * 9525;
    const double maxWidth = double(contentWidth) * 635;
    const double maxHeight = double(largestHeight) * 635;
    // Pictures are only made smaller. At a content width of 9360 twips the limit is 5943600, so a
    // picture of 800 by 600 px goes from 7620000 by 5715000 to 5943600 by 4457700.
    if (cx > maxWidth && cx > 0) {
        cy = cy * maxWidth / cx;
        cx = maxWidth;
    }
    // Works on the size left by the step above and only shrinks it further, so the width limit
    // still holds. With a largest height of 12000 twips, 600 by 1600 px is halved to 2857500 by
    // 7620000.
    if (cy > maxHeight && cy > 0) {
        cx = cx * maxHeight / cy;
        cy = maxHeight;
    }
    const QString w = twips(cx);
    const QString h = twips(cy);
    const QString name = u"Image %1"_s.arg(pictureId);
    // The picture is kept with the paragraph after it and centred. Page breaks before it are
    // switched off explicitly, so a style cannot bring one in.
    QString out = u"<w:p><w:pPr><w:keepNext/><w:keepLines/><w:pageBreakBefore w:val=\"0\"/>"_s
                  u"<w:spacing w:before=\"120\" w:after=\"120\"/><w:jc w:val=\"center\"/></w:pPr><w:r><w:drawing>"_s;
    // The three drawing namespaces are declared on the element itself. The prefixes w and r are
    // not, so the document element around the paragraph has to declare them.
    out += u"<wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" "_s
           u"xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "_s
           u"xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "_s
           u"xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"_s;
    out += u"<wp:extent cx=\"%1\" cy=\"%2\"/>"_s.arg(w, h);
    // Word expects drawing ids to differ within a document, so the caller has to pass a new
    // pictureId for each picture.
    out += u"<wp:docPr id=\"%1\" name=\"%2\"/>"_s.arg(pictureId).arg(name);
    out += u"<wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect=\"1\"/></wp:cNvGraphicFramePr>"_s;
    out += u"<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"_s;
    out += u"<pic:nvPicPr><pic:cNvPr id=\"%1\" name=\"%2\"/><pic:cNvPicPr/></pic:nvPicPr>"_s.arg(pictureId).arg(name);
    // relationshipId has to name the image's entry in the relationships of the document part,
    // otherwise the picture cannot be found.
    out += u"<pic:blipFill><a:blip r:embed=\"%1\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"_s.arg(
        attr(relationshipId));
    // The shape repeats the extent given above; the two have to agree, or the picture would be
    // drawn at another size than the space kept for it.
    out += u"<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"%1\" cy=\"%2\"/></a:xfrm>"_s.arg(w, h);
    out += u"<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic>"_s;
    out += u"</wp:inline></w:drawing></w:r></w:p>"_s;
    return out;
}

// A bare w:p is valid without properties or runs. tableXml returns it for a table with no cells.
QString emptyParagraph()
{
    return u"<w:p/>"_s;
}

// The break is a property of an otherwise empty paragraph, which then stands at the top of the new
// page. The size of 1 pt becomes 2 half points, the least fontPtToHalfPoints gives, so it takes up
// little height there.
QString pageBreakParagraph()
{
    ParagraphLook look {.alignment = u"left"_s, .direction = Qt::LeftToRight, .sizePt = 1};
    look.pageBreakBefore = true;
    return paragraphXml(look);
}

} // namespace DocxXml
