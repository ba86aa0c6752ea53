#include "app/models/book_editing/docx_xml.h"

#include <QSet>
#include <QStringList>
#include <cmath>

using namespace Qt::StringLiterals;

namespace DocxXml {

namespace {

const QString kMonoAccent = u"242424"_s;

const QString kMonoText = u"111111"_s;

QString borderXml(const QString &side, const BorderSide &border, bool isTop)
{
    return u"<w:%1 w:val=\"%2\" w:sz=\"%3\" w:space=\"%4\" w:color=\"%5\"/>"_s.arg(side, attributeValue(border.style))
        .arg(isTop ? 12 : border.size)
        .arg(border.space)
        .arg(normalizedHex(border.colorHex));
}

} // namespace

QString xmlSafe(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (c.isHighSurrogate()) {
            if (i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                out += c;
                out += text.at(++i);
            }
            continue;
        }
        if (c.isLowSurrogate() || u == 0xFFFE || u == 0xFFFF)
            continue;
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r')
            continue;
        out += c;
    }
    return out;
}

QString escape(const QString &text)
{
    QString out = xmlSafe(text);
    out.replace(u'&', u"&amp;"_s);
    out.replace(u'<', u"&lt;"_s);
    out.replace(u'>', u"&gt;"_s);
    return out;
}

QString attributeValue(const QString &text)
{
    QString out = escape(text);
    out.replace(u'"', u"&quot;"_s);
    return out;
}

// The families of the faces the project ships for each role; the symbol role takes a face holding every icon.
QString asciiFontForRole(FontRole role, Qt::LayoutDirection direction)
{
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
    if (a == u"justify"_s)
        return rtl ? u"mediumKashida"_s : u"both"_s;
    if (a == u"right"_s || a == u"end"_s)
        return u"right"_s;
    return rtl ? u"right"_s : u"left"_s;
}

int fontPtToHalfPoints(double points)
{
    return std::max(2, int(std::llround(points * 2)));
}

QString normalizedHex(const QString &color)
{
    QString out = color;
    out.remove(u'#');
    return out.trimmed().toUpper();
}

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
    return u"•"_s;
}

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
    return {u"64748B"_s, u"334155"_s};
}

Palette resolvedPaletteForLabel(const QString &label, bool monochrome)
{
    return monochrome ? Palette {kMonoAccent, kMonoText} : paletteForLabel(label);
}

QString runXml(const QString &text, const std::optional<QString> &asciiFont, const std::optional<QString> &complexFont,
    Qt::LayoutDirection direction, double sizePt, const RunFormat &format)
{
    const QString ascii = asciiFont.value_or(asciiFontForRole(FontRole::body, direction));
    const QString complex = complexFont.value_or(complexFontForRole(FontRole::body, direction));
    const int half = fontPtToHalfPoints(sizePt);
    // The run properties in the schema's sequence (rFonts, b, bCs, i, iCs, color, sz, szCs, u, rtl, lang): strict
    // readers refuse another order.
    QString out = u"<w:r><w:rPr>"_s;
    out += u"<w:rFonts w:ascii=\"%1\" w:hAnsi=\"%1\" w:eastAsia=\"%1\" w:cs=\"%2\"/>"_s.arg(
        attributeValue(ascii), attributeValue(complex));
    if (format.bold)
        out += u"<w:b/><w:bCs/>"_s;
    if (format.italic)
        out += u"<w:i/><w:iCs/>"_s;
    if (format.colorHex)
        out += u"<w:color w:val=\"%1\"/>"_s.arg(attributeValue(normalizedHex(*format.colorHex)));
    out += u"<w:sz w:val=\"%1\"/><w:szCs w:val=\"%1\"/>"_s.arg(half);
    if (format.underline)
        out += u"<w:u w:val=\"single\"/>"_s;
    if (direction == Qt::RightToLeft)
        out += u"<w:rtl/><w:lang w:bidi=\"ug-Arab\"/>"_s;
    out += u"</w:rPr>"_s;
    const QStringList lines = text.split(u'\n');
    if (lines.size() == 1 && lines.first().isEmpty()) {
        out += u"<w:t xml:space=\"preserve\"></w:t>"_s;
    } else {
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

QString symbolRunXml(const QString &text, double sizePt, const QString &color)
{
    return runXml(text, asciiFontForRole(FontRole::symbol, Qt::LeftToRight),
        complexFontForRole(FontRole::symbol, Qt::LeftToRight), Qt::LeftToRight, sizePt, {.colorHex = color});
}

QString paragraphXml(const ParagraphLook &look)
{
    // The paragraph properties in the schema's sequence (pStyle, keepNext, keepLines, pageBreakBefore, pBdr, bidi,
    // spacing, ind, jc), not in the order they are decided: strict readers refuse another order.
    QString out = u"<w:p><w:pPr>"_s;
    if (look.styleId)
        out += u"<w:pStyle w:val=\"%1\"/>"_s.arg(attributeValue(*look.styleId));
    if (look.keepNext || (look.styleId && look.styleId->startsWith(u"Heading"_s)))
        out += u"<w:keepNext/>"_s;
    if (look.keepLines)
        out += u"<w:keepLines/>"_s;
    if (look.pageBreakBefore)
        out += u"<w:pageBreakBefore/>"_s;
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
    out += u"<w:spacing w:before=\"%1\" w:after=\"%2\" w:line=\"360\" w:lineRule=\"auto\"/>"_s.arg(look.spacingBefore)
               .arg(look.spacingAfter);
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
    if (look.runsXml)
        out += *look.runsXml;
    else
        out += runXml(look.text, look.asciiFont, look.complexFont, look.direction, look.sizePt, look.format);
    out += u"</w:p>"_s;
    return out;
}

} // namespace DocxXml
