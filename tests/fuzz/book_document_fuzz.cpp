// libFuzzer target for the book document parser: a book's segments (any text the segments parser takes) become
// the blocks of an exported book, in the reader's plain form and in the Zaze one (right to left, every text
// converted), and each text segment's paragraph of the Word export is written from them. Never fails. Promises, as
// the document's blocks state them: runs are merged (none empty, no two neighbours of one style), colours are six
// hexadecimal digits, table rows are of one length, images have an address, tags are distinct and upper case,
// sizes are finite and positive; the Word paragraph is well-formed XML.
#include "app/models/book_editing/book_document.h"
#include "app/models/book_editing/book_document_parser.h"
#include "app/models/book_editing/docx_segment_xml.h"
#include "app/models/books/book_model.h"
#include "app/models/segments/segment_model.h"
#include "app/models/segments/segment_parser.h"
#include "app/utils/cyrillic_to_zaze/kz2zaze_converter.h"
#include "tests/fuzz/fuzz_support.h"

#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <cmath>

namespace {

void checkRuns(const BookDocumentTextBlock &text)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    for (qsizetype i = 0; i < text.runs.size(); ++i) {
        const BookDocumentTextRun &run = text.runs[i];
        fuzz::check(!run.text.isEmpty(), "no run is empty");
        fuzz::check(i == 0 || !text.runs[i - 1].canMerge(run), "no two neighbouring runs have one style", run.text);
        fuzz::check(!run.colorHex || hex.match(*run.colorHex).hasMatch(), "a colour is six hexadecimal digits",
            run.colorHex.value_or(QString()));
    }
    fuzz::check(std::isfinite(text.fontSizePt) && text.fontSizePt > 0, "a text size is positive",
        QString::number(text.fontSizePt));
    fuzz::check(std::isfinite(text.lineHeight) && text.lineHeight > 0, "a line height is positive",
        QString::number(text.lineHeight));
    fuzz::check(std::isfinite(text.firstLineIndentPt), "an indent is finite");
}

void checkDocument(const BookDocument &document)
{
    for (const BookDocumentBlock &block : document.blocks) {
        QSet<QString> tags;
        for (const QString &tag : block.tags) {
            fuzz::check(tag == tag.toUpper() && !tag.isEmpty(), "a tag is upper case", tag);
            fuzz::check(!tags.contains(tag), "tags are distinct", tag);
            tags.insert(tag);
        }
        if (const BookDocumentTextBlock *text = block.text())
            checkRuns(*text);
        if (const BookDocumentTableBlock *table = block.table()) {
            for (const QStringList &row : table->rows)
                fuzz::check(row.size() == table->rows.first().size(), "table rows are of one length");
        }
        if (const BookDocumentImageBlock *image = block.image()) {
            fuzz::check(
                !image->url.isEmpty() && image->url == image->url.trimmed(), "an image has an address", image->url);
        }
    }
}

void checkWordParagraphs(const QList<Segment> &segments, const DocxSegmentXml::Context &context)
{
    for (const Segment &segment : segments) {
        if (segment.isImage() || segment.isDivider() || segment.isBookCard())
            continue;
        const QString xml = DocxSegmentXml::textSegmentXml(segment, context, DocxSegmentXml::isChapterStart(segment));
        QXmlStreamReader reader(QStringLiteral("<w:body>") + xml + QStringLiteral("</w:body>"));
        reader.setNamespaceProcessing(false);
        while (!reader.atEnd())
            reader.readNext();
        if (reader.hasError())
            fuzz::fail("a Word paragraph is well-formed XML", reader.errorString() + u'\n' + xml);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const SegmentParseResult parsed = parseSegmentsFromJson(fuzz::text(data, size));
    if (parsed.segments.isEmpty())
        return 0;
    const BookModel book {.id = QStringLiteral("b1"), .title = QStringLiteral("Кітап")};
    checkDocument(BookDocumentParser::parse(book, {}, parsed.segments));
    BookDocumentParserConfig zaze;
    zaze.baseFontSize = 22;
    zaze.lineHeight = 1.8;
    zaze.direction = Qt::RightToLeft;
    zaze.textTransform = [](const QString &text) { return kz2zazeConverter::convert(text); };
    checkDocument(BookDocumentParser::parse(book, zaze, parsed.segments));
    for (const Segment &segment : parsed.segments) {
        const QString plain = BookDocumentParser::plainText(segment);
        BookDocumentParser::stripLeadingMetadataMarkers(plain);
        const QString clean = BookDocumentParser::sanitize(plain);
        if (BookDocumentParser::sanitize(clean) != clean)
            fuzz::fail("sanitising twice changes nothing more", plain);
    }
    checkWordParagraphs(parsed.segments, DocxSegmentXml::Context {});
    DocxSegmentXml::Context zazeWord;
    zazeWord.useZaze = true;
    zazeWord.monochrome = true;
    zazeWord.ambient = Qt::RightToLeft;
    zazeWord.zazeTransform = zaze.textTransform;
    checkWordParagraphs(parsed.segments, zazeWord);
    return 0;
}
