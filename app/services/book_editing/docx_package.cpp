/*
 * Builds a Word document as a zip of XML parts and PNG pictures. DocxPageGeometry::from() turns
 * the export options into twips, body() turns the segments into body XML and a numbered list of
 * pictures, parts() wraps that XML with styles, settings, footer, properties and relationships,
 * and zip() packs the named parts in memory. The stages are tied together by names: relationship
 * ids, part paths and picture numbers written in one function must match those written in another,
 * or the document points at something that is not there.
 */
#include "app/services/book_editing/docx_package.h"

#include "app/models/book_editing/docx_block_xml.h"
#include "app/models/book_editing/docx_segment_xml.h"
#include "app/models/book_editing/docx_xml.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <zip.h>

using namespace Qt::StringLiterals;

namespace {

// Each XML part built here starts with this text, because an XML declaration is valid only at the
// very beginning of a part.
const QString kDeclaration = u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"_s;
const QString kMain = u"http://schemas.openxmlformats.org/wordprocessingml/2006/main"_s;
const QString kRelationships = u"http://schemas.openxmlformats.org/package/2006/relationships"_s;
const QString kOfficeRel = u"http://schemas.openxmlformats.org/officeDocument/2006/relationships"_s;

QString fonts(const QString &ascii, const QString &complex)
{
    // Word picks the font by script: the first name serves Latin and East Asian text, the second
    // complex scripts such as Arabic and Hebrew. Both are filled in one arg() call, so a percent
    // sign in a name is not taken for a marker.
    return u"<w:rFonts w:ascii=\"%1\" w:hAnsi=\"%1\" w:eastAsia=\"%1\" w:cs=\"%2\"/>"_s.arg(ascii, complex);
}

QString contentTypes()
{
    // Every part needs a type, by extension or by its own override. The png default covers any
    // number of pictures, while a new XML part with a type of its own needs an override here as
    // well as an entry in parts(). Part names start with a slash here, unlike the paths in the
    // zip.
    const QString office = u"application/vnd.openxmlformats-officedocument."_s;
    QString out = kDeclaration + u"<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"_s;
    out += u"<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"_s;
    out += u"<Default Extension=\"xml\" ContentType=\"application/xml\"/>"_s;
    out += u"<Default Extension=\"png\" ContentType=\"image/png\"/>"_s;
    const std::pair<QString, QString> overrides[] = {
        {u"/word/document.xml"_s, office + u"wordprocessingml.document.main+xml"_s},
        {u"/word/styles.xml"_s, office + u"wordprocessingml.styles+xml"_s},
        {u"/word/settings.xml"_s, office + u"wordprocessingml.settings+xml"_s},
        {u"/word/footer1.xml"_s, office + u"wordprocessingml.footer+xml"_s},
        {u"/docProps/core.xml"_s, u"application/vnd.openxmlformats-package.core-properties+xml"_s},
        {u"/docProps/app.xml"_s, office + u"extended-properties+xml"_s},
    };
    for (const auto &[part, type] : overrides)
        out += u"<Override PartName=\"%1\" ContentType=\"%2\"/>"_s.arg(part, type);
    return out + u"</Types>"_s;
}

QString packageRels()
{
    // A reader starts from these links to find the main document and the properties. Targets are
    // relative to the package root, so they carry their folder.
    QString out = kDeclaration + u"<Relationships xmlns=\"%1\">"_s.arg(kRelationships);
    out += u"<Relationship Id=\"rId1\" Type=\"%1/officeDocument\" Target=\"word/document.xml\"/>"_s.arg(kOfficeRel);
    out += u"<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
           u"core-properties\" Target=\"docProps/core.xml\"/>"_s;
    out += u"<Relationship Id=\"rId3\" Type=\"%1/extended-properties\" Target=\"docProps/app.xml\"/>"_s.arg(kOfficeRel);
    return out + u"</Relationships>"_s;
}

QString documentRels(int pictures)
{
    // Targets are relative to the word folder, so styles.xml means word/styles.xml. The ids must
    // equal those used in the document: rIdFooter1 in its section properties and rIdImage1,
    // rIdImage2 and so on in the picture paragraphs from body().
    QString out = kDeclaration + u"<Relationships xmlns=\"%1\">"_s.arg(kRelationships);
    out += u"<Relationship Id=\"rIdStyles\" Type=\"%1/styles\" Target=\"styles.xml\"/>"_s.arg(kOfficeRel);
    out += u"<Relationship Id=\"rIdSettings\" Type=\"%1/settings\" Target=\"settings.xml\"/>"_s.arg(kOfficeRel);
    out += u"<Relationship Id=\"rIdFooter1\" Type=\"%1/footer\" Target=\"footer1.xml\"/>"_s.arg(kOfficeRel);
    // The first arg() fills both places of %1 with the number and the second fills %2, so n = 3
    // links rIdImage3 to media/image3.png.
    for (int n = 1; n <= pictures; ++n)
        out += u"<Relationship Id=\"rIdImage%1\" Type=\"%2/image\" Target=\"media/image%1.png\"/>"_s.arg(n).arg(
            kOfficeRel);
    return out + u"</Relationships>"_s;
}

QString settings(bool mirrored)
{
    // With mirrored margins Word reads the left margin as the inside one and swaps the sides on
    // even pages, which lets a single section describe both.
    return kDeclaration
        + u"<w:settings xmlns:w=\"%1\"><w:zoom w:percent=\"100\"/>%2</w:settings>"_s.arg(
            kMain, mirrored ? u"<w:mirrorMargins/>"_s : QString());
}

QString styles(bool monochrome)
{
    using DocxXml::FontRole;
    const QString bodyAscii = DocxXml::asciiFontForRole(FontRole::heading, Qt::RightToLeft);
    const QString bodyComplex = DocxXml::complexFontForRole(FontRole::body, Qt::RightToLeft);
    const QString heading = DocxXml::asciiFontForRole(FontRole::heading, Qt::LeftToRight);
    const QString headingComplex = DocxXml::complexFontForRole(FontRole::heading, Qt::RightToLeft);
    const QString subAscii = DocxXml::asciiFontForRole(FontRole::subheading, Qt::LeftToRight);
    const QString subComplex = DocxXml::complexFontForRole(FontRole::subheading, Qt::RightToLeft);
    // Monochrome replaces every style colour with one near-black, so callers pass the coloured
    // value and need not check the flag.
    const auto color
        = [monochrome](const QString &c) { return u"<w:color w:val=\"%1\"/>"_s.arg(monochrome ? u"111111"_s : c); };
    QString out = kDeclaration + u"<w:styles xmlns:w=\"%1\">"_s.arg(kMain);
    // Sizes are in half-points, so 24 is 12 points and the headings' 32 is 16. Each is given twice
    // because w:szCs, not w:sz, governs complex scripts; w:bCs does the same for bold.
    out += u"<w:docDefaults><w:rPrDefault><w:rPr>"_s + fonts(bodyAscii, bodyComplex)
        + u"<w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/></w:rPr></w:rPrDefault></w:docDefaults>"_s;
    out += u"<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:qFormat/>"
           u"<w:rPr>"_s
        + fonts(bodyAscii, bodyComplex) + color(u"1F2937"_s) + u"</w:rPr></w:style>"_s;
    // Based on Normal, so whatever is not set here comes from it. The properties follow the order
    // the schema demands: fonts, bold, colour, size.
    out += u"<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
           u"<w:basedOn w:val=\"Normal\"/><w:qFormat/><w:rPr>"_s
        + fonts(heading, headingComplex) + u"<w:b/><w:bCs/>"_s + color(u"5F370E"_s)
        + u"<w:sz w:val=\"32\"/><w:szCs w:val=\"32\"/></w:rPr></w:style>"_s;
    out += u"<w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:name w:val=\"heading 2\"/>"
           u"<w:basedOn w:val=\"Normal\"/><w:qFormat/><w:rPr>"_s
        + fonts(subAscii, subComplex) + u"<w:b/><w:bCs/>"_s + color(u"164E63"_s)
        + u"<w:sz w:val=\"32\"/><w:szCs w:val=\"32\"/></w:rPr></w:style>"_s;
    return out + u"</w:styles>"_s;
}

QString document(const QString &body, const DocxPageGeometry &g)
{
    QString out = kDeclaration + u"<w:document"_s;
    const std::pair<const char16_t *, const char16_t *> prefixes[] = {
        {u"wpc", u"http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas"},
        {u"mc", u"http://schemas.openxmlformats.org/markup-compatibility/2006"},
        {u"o", u"urn:schemas-microsoft-com:office:office"},
        {u"r", u"http://schemas.openxmlformats.org/officeDocument/2006/relationships"},
        {u"m", u"http://schemas.openxmlformats.org/officeDocument/2006/math"},
        {u"v", u"urn:schemas-microsoft-com:vml"},
        {u"wp14", u"http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing"},
        {u"wp", u"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
        {u"w10", u"urn:schemas-microsoft-com:office:word"},
        {u"w", u"http://schemas.openxmlformats.org/wordprocessingml/2006/main"},
        {u"w14", u"http://schemas.microsoft.com/office/word/2010/wordml"},
        {u"w15", u"http://schemas.microsoft.com/office/word/2012/wordml"},
        {u"wpg", u"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup"},
        {u"wpi", u"http://schemas.microsoft.com/office/word/2010/wordprocessingInk"},
        {u"wne", u"http://schemas.microsoft.com/office/word/2006/wordml"},
        {u"wps", u"http://schemas.microsoft.com/office/word/2010/wordprocessingShape"},
    };
    // The prefixes must cover all those used in the body XML, which is inserted as it stands, and
    // those listed in mc:Ignorable, which have to be declared for the part to be valid.
    for (const auto &[prefix, uri] : prefixes)
        out += u" xmlns:%1=\"%2\""_s.arg(QString::fromUtf16(prefix), QString::fromUtf16(uri));
    out += u" mc:Ignorable=\"w14 wp14\"><w:body>"_s + body;
    // Section properties must be the last child of the body; there they apply to the final
    // section, here the whole document unless the body XML holds sections of its own. Page size
    // and margins are already in twips.
    out += u"<w:sectPr><w:footerReference w:type=\"default\" r:id=\"rIdFooter1\"/>"_s;
    out += u"<w:pgSz w:w=\"%1\" w:h=\"%2\"/>"_s.arg(g.width).arg(g.height);
    out += u"<w:pgMar w:top=\"%1\" w:right=\"%2\" w:bottom=\"%3\" w:left=\"%4\" w:header=\"360\" w:footer=\"360\" "
           u"w:gutter=\"0\"/>"_s.arg(g.top)
               .arg(g.right)
               .arg(g.bottom)
               .arg(g.left);
    return out + u"</w:sectPr></w:body></w:document>"_s;
}

QString footer()
{
    // The page number is a complex field spread over runs: begin, instruction, separator, cached
    // result, end. The 1 is only the stored result, which Word replaces with the actual number on
    // each page.
    QString out = kDeclaration + u"<w:ftr xmlns:w=\"%1\"><w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr>"_s.arg(kMain);
    out += u"<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"_s
           u"<w:r><w:instrText xml:space=\"preserve\"> PAGE </w:instrText></w:r>"_s
           u"<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"_s
           u"<w:r><w:t>1</w:t></w:r>"_s
           u"<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"_s;
    return out + u"</w:p></w:ftr>"_s;
}

QString core(const QString &title, const QDateTime &when)
{
    // The time is converted to UTC before the Z is added, so 12:30:00 at UTC+3 is written as
    // 09:30:00.000Z. Created and modified share the stamp.
    const QString stamp = when.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + u'Z';
    QString out = kDeclaration
        + u"<cp:coreProperties "
          u"xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
          u"xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
          u"xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
          u"xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"_s;
    // The title is escaped, since a bare & or < would break the part, and joined rather than
    // passed through arg(), so a title holding %1 stays as typed.
    out += u"<dc:title>"_s + DocxXml::escape(title) + u"</dc:title>"_s;
    out += u"<dc:creator>Zelmora</dc:creator><cp:lastModifiedBy>Zelmora</cp:lastModifiedBy>"_s;
    out += u"<dcterms:created xsi:type=\"dcterms:W3CDTF\">%1</dcterms:created>"_s.arg(stamp);
    out += u"<dcterms:modified xsi:type=\"dcterms:W3CDTF\">%1</dcterms:modified>"_s.arg(stamp);
    return out + u"</cp:coreProperties>"_s;
}

QString app(const QString &title)
{
    QString out = kDeclaration
        + u"<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
          u"xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"_s;
    out += u"<Application>Zelmora</Application><DocSecurity>0</DocSecurity><ScaleCrop>false</ScaleCrop>"_s;
    // The count of 1 under HeadingPairs must agree with the size of the TitlesOfParts vector
    // below, which holds just the title.
    out += u"<HeadingPairs><vt:vector size=\"2\" baseType=\"variant\"><vt:variant><vt:lpstr>Title</vt:lpstr>"
           u"</vt:variant><vt:variant><vt:i4>1</vt:i4></vt:variant></vt:vector></HeadingPairs>"_s;
    out += u"<TitlesOfParts><vt:vector size=\"1\" baseType=\"lpstr\"><vt:lpstr>"_s + DocxXml::escape(title)
        + u"</vt:lpstr></vt:vector></TitlesOfParts>"_s;
    out += u"<Company>Zelmora</Company><LinksUpToDate>false</LinksUpToDate><SharedDoc>false</SharedDoc>"
           u"<HyperlinksChanged>false</HyperlinksChanged><AppVersion>1.0</AppVersion>"_s;
    return out + u"</Properties>"_s;
}

} // namespace

int DocxPackage::cmToTwips(double centimetres)
{
    // A twip is 1/1440 inch, so a centimetre has 1440 / 2.54 of them: 2.54 cm gives 1440 and 21 cm
    // gives 11905.5, rounded to 11906.
    return int(std::llround(centimetres * 566.9291338582677));
}

DocxPageGeometry DocxPageGeometry::from(const DocumentExportOptions &o)
{
    using DocxPackage::cmToTwips;
    const QSizeF size = DocumentExportOptions::presetSizeCm(o.preset);
    DocxPageGeometry g;
    g.width = cmToTwips(size.width());
    g.height = cmToTwips(size.height());
    g.top = cmToTwips(o.top);
    g.bottom = cmToTwips(o.bottom);
    // Mirrored means the even page is the odd one reversed, within 0.01 cm: odd margins 3 and 2
    // with even margins 2 and 3 qualify, and the odd page's values then serve as the inside and
    // outside margins.
    g.mirrored = std::abs(o.oddLeft - o.evenRight) < 0.01 && std::abs(o.oddRight - o.evenLeft) < 0.01;
    if (g.mirrored) {
        g.left = cmToTwips(o.oddLeft);
        g.right = cmToTwips(o.oddRight);
    } else {
        // One section has a single pair of side margins, so when the pages do not mirror each
        // other the larger value of each side is used: left margins of 2 and 3 cm give 3 on every
        // page.
        g.left = cmToTwips(std::max(o.oddLeft, o.evenLeft));
        g.right = cmToTwips(std::max(o.oddRight, o.evenRight));
    }
    // Both limits stay at 1440 twips, one inch, or more, even when the margins leave less or
    // nothing. A 21 cm page with margins of 3 and 2 cm leaves 11906 - 1701 - 1134 = 9071 for the
    // content.
    g.contentWidth = std::max(1440, g.width - g.left - g.right);
    g.largestPictureHeight = std::max(1440, g.height - g.top - g.bottom - 720);
    return g;
}

DocxBody DocxPackage::body(const QList<Segment> &segments, const DocxSegmentXml::Context &context,
    const DocxPageGeometry &geometry, const QHash<qsizetype, DocxPicture> &pictures)
{
    DocxBody out;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const Segment &segment = segments.at(i);
        // No break is asked for until something has been written, so a book opening with a chapter
        // does not begin with an empty page. Segments that are skipped leave the flag as it was.
        const bool breakBefore = out.written && DocxSegmentXml::isChapterStart(segment);
        if (segment.isImage()) {
            // Pictures are keyed by the segment's index in the list, so the map must be built from
            // this same list. A picture that is absent or has no bytes is left out with no
            // placeholder.
            const auto found = pictures.constFind(i);
            if (found == pictures.constEnd() || found->png.isEmpty())
                continue;
            // Numbers count the pictures written, not the segments: if those at 2 and 7 are
            // present and the one at 5 is not, they become image1 and image2. This leaves no gaps,
            // which documentRels() relies on when it counts from 1 to the number of media.
            const int n = int(out.media.size()) + 1;
            out.media.append({found->png, u"word/media/image%1.png"_s.arg(n)});
            if (breakBefore)
                out.xml += DocxBlockXml::pageBreakParagraph();
            out.xml += DocxBlockXml::imageParagraphXml(found->width, found->height, n + 1,
                geometry.largestPictureHeight, geometry.contentWidth, u"rIdImage%1"_s.arg(n));
        } else if (segment.baseType() == u"table"_s && segment.data() && !segment.data()->isEmpty()) {
            // The direction is right-to-left whenever useZaze is set, otherwise the segment's own,
            // and the ambient one when it has none. Case and outer spaces are ignored, and any
            // value other than rtl counts as left-to-right.
            Qt::LayoutDirection direction = context.ambient;
            if (context.useZaze)
                direction = Qt::RightToLeft;
            else if (segment.style() && segment.style()->direction)
                direction
                    = segment.style()->direction->trimmed().toLower() == u"rtl"_s ? Qt::RightToLeft : Qt::LeftToRight;
            if (breakBefore)
                out.xml += DocxBlockXml::pageBreakParagraph();
            out.xml += DocxBlockXml::tableXml(geometry.contentWidth, direction, context.monochrome, *segment.data());
        } else if (segment.isDivider()) {
            if (breakBefore)
                out.xml += DocxBlockXml::pageBreakParagraph();
            out.xml += DocxBlockXml::dividerParagraphXml(context.monochrome);
        } else {
            // This branch also receives tables without data. Empty text is skipped before anything
            // is written, and the break goes to textSegmentXml() as a flag instead of a separate
            // paragraph.
            if (DocxSegmentXml::segmentDocumentExportText(segment, context).isEmpty())
                continue;
            out.xml += DocxSegmentXml::textSegmentXml(segment, context, breakBefore);
        }
        out.written = true;
    }
    return out;
}

QList<std::pair<QString, QByteArray>> DocxPackage::parts(const DocxPackageInput &input)
{
    // The input's body XML and media must come from the same body() result, because the
    // relationships are generated from the media count alone while the XML already holds the
    // picture ids.
    QList<std::pair<QString, QByteArray>> out {
        {u"[Content_Types].xml"_s, contentTypes().toUtf8()},
        {u"_rels/.rels"_s, packageRels().toUtf8()},
        {u"word/document.xml"_s, document(input.bodyXml, input.geometry).toUtf8()},
        {u"word/_rels/document.xml.rels"_s, documentRels(int(input.media.size())).toUtf8()},
        {u"word/styles.xml"_s, styles(input.monochrome).toUtf8()},
        {u"word/settings.xml"_s, settings(input.geometry.mirrored).toUtf8()},
        {u"word/footer1.xml"_s, footer().toUtf8()},
        {u"docProps/core.xml"_s, core(input.title, input.createdUtc).toUtf8()},
        {u"docProps/app.xml"_s, app(input.title).toUtf8()},
    };
    for (const DocxMedia &media : input.media)
        out.append({media.path, media.bytes});
    return out;
}

QByteArray DocxPackage::zip(const QList<std::pair<QString, QByteArray>> &entries)
{
    // An empty result means failure at any step; no partial archive is returned. The archive is
    // written into a growing memory source, so no temporary file is needed here.
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        return {};
    // Holds this function's own reference to the source, released on every return. If opening
    // fails the archive has taken nothing, and this is what frees the source.
    std::unique_ptr<zip_source_t, void (*)(zip_source_t *)> owned(buffer, zip_source_free);
    zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (!archive)
        return {};
    zip_source_keep(buffer); // the archive's close drops one reference; the bytes stay readable
    for (const auto &[path, bytes] : entries) {
        // The final 0 tells libzip not to free the bytes, which it does not copy either: it reads
        // them during zip_close(), so the entries must stay alive and unchanged until then.
        zip_source_t *data = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        const QByteArray name = path.toUtf8();
        // A successful add hands the data source to the archive; after a failed one it is still
        // ours to free. A path that occurs twice also fails here, since overwriting is not
        // requested.
        if (!data || zip_file_add(archive, name.constData(), data, ZIP_FL_ENC_UTF_8) < 0) {
            if (data)
                zip_source_free(data);
            zip_discard(archive);
            return {};
        }
    }
    // The archive is really written at this point. A failed close leaves it open, so it has to be
    // discarded to release it.
    if (zip_close(archive) < 0) {
        zip_discard(archive);
        return {};
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size is known only after the close, and the source must be opened before it can be read
    // back.
    if (zip_source_stat(buffer, &stat) < 0 || zip_source_open(buffer) < 0)
        return {};
    QByteArray out(qsizetype(stat.size), Qt::Uninitialized);
    const zip_int64_t read = zip_source_read(buffer, out.data(), zip_uint64_t(out.size()));
    zip_source_close(buffer);
    // The array was allocated without being filled, so a short read would leave arbitrary bytes at
    // its end; anything but the full size, including the -1 of an error, counts as failure.
    if (read != zip_int64_t(out.size()))
        return {};
    return out;
}
