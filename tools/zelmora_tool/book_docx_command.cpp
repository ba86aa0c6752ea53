// zelmora-tool book-docx SEGMENTS_JSON OUT.docx: a book's segments exported as the reader's Word export makes them.
#include "app/models/book_editing/docx_segment_xml.h"
#include "app/services/book_editing/docx_package.h"
#include "app/services/reader/reader_zaze_memo.h"
#include "book_pdf_command.h"
#include "tool_command.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Splits the arguments into flags and two paths, builds the whole archive in memory, then writes
// it in one go. Exit codes: 2 for wrong usage, 1 for a file or export that fails, 0 when the
// document is on disk.
int runBookDocx(const std::vector<std::string> &args)
{
    std::vector<std::string> files;
    BookPdfPagePreset preset = BookPdfPagePreset::a4;
    bool zaze = false;
    bool mono = false;
    for (const std::string &arg : args) {
        // When both page flags are given, the later one wins.
        if (arg == "--a5")
            preset = BookPdfPagePreset::a5;
        else if (arg == "--format32")
            preset = BookPdfPagePreset::format32;
        else if (arg == "--zaze")
            zaze = true;
        else if (arg == "--mono")
            mono = true;
        else
            files.push_back(arg);
    }
    // Anything that isn't a known flag counts as a path, so a mistyped flag such as "--a6" beside
    // two paths makes three entries and ends here with the usage text.
    if (files.size() != 2) {
        std::fputs(
            "usage: zelmora-tool book-docx SEGMENTS_JSON OUT.docx [--a5|--format32] [--zaze] [--mono]\n", stderr);
        return 2;
    }
    QFile in(QString::fromStdString(files[0]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "book-docx: cannot read %s\n", files[0].c_str());
        return 1;
    }
    // Taken from the JSON file and not from the working directory, so relative picture paths mean
    // the same wherever the tool is started.
    const QString folder = QFileInfo(in.fileName()).absolutePath();
    try {
        const QList<Segment> segments = bookPdfTool::segmentsOf(in.readAll());
        DocumentExportOptions options = DocumentExportOptions::defaultFor(zaze ? Qt::RightToLeft : Qt::LeftToRight);
        options.preset = preset;
        options.monochrome = mono;
        // Must follow the preset and monochrome assignments above, since the geometry is computed
        // from the options as they stand here.
        const DocxPageGeometry geometry = DocxPageGeometry::from(options);
        const DocxSegmentXml::Context context {.useZaze = zaze,
            .monochrome = mono,
            .zazeTransform = [](const QString &text) { return ReaderZazeMemo::convertUncached(text); }};
        // Keyed by the segment's index in `segments`, the same list that the body builder
        // receives. The map is sparse: a segment without a usable picture has no entry.
        QHash<qsizetype, DocxPicture> pictures;
        for (qsizetype i = 0; i < segments.size(); ++i) {
            const QString path = segments.at(i).imagePath().value_or(QString()).trimmed();
            if (!segments.at(i).isImage() || path.isEmpty())
                continue;
            const QImage image(QFileInfo(path).isAbsolute() ? path : QDir(folder).filePath(path));
            // A null image means a missing file as well as data that Qt can't decode. Either way
            // the picture is left out and the export goes on.
            if (image.isNull())
                continue;
            // Whatever format the file had, the document gets PNG bytes, together with the decoded
            // size in pixels.
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            pictures.insert(i, {png, image.width(), image.height()});
        }
        const DocxBody body = DocxPackage::body(segments, context, geometry, pictures);
        // Thrown inside the try block, so the message comes out through the handler below with
        // exit code 1.
        if (!body.written)
            throw std::runtime_error("nothing to export");
        // The media list comes from the body that refers to it, so both have to be taken from the
        // same `body` result.
        const QByteArray docx = DocxPackage::zip(DocxPackage::parts({.bodyXml = body.xml,
            .geometry = geometry,
            .monochrome = mono,
            .title = u"Кітап"_s,
            .createdUtc = QDateTime::currentDateTimeUtc(),
            .media = body.media}));
        if (docx.isEmpty())
            throw std::runtime_error("the archive could not be written");
        QFile out(QString::fromStdString(files[1]));
        // Opening truncates an existing file, which is why it waits until the archive is complete:
        // an export that fails earlier leaves the old document as it was. A short write counts as
        // a failure too.
        if (!out.open(QIODevice::WriteOnly) || out.write(docx) != docx.size()) {
            std::fprintf(stderr, "book-docx: cannot write %s\n", files[1].c_str());
            return 1;
        }
        std::printf("%s: %lld bytes\n", files[1].c_str(), static_cast<long long>(docx.size()));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "book-docx: %s\n", error.what());
        return 1;
    }
    return 0;
}

// The usage line here and the one that runBookDocx prints are separate strings, so a new flag has
// to go into both, into the option list and into the parsing loop.
const ToolCommand bookDocxCommand("book-docx", "book-docx SEGMENTS_JSON OUT.docx [--a5|--format32] [--zaze] [--mono]",
    "Exports a book's segments document to a Word file as the reader's export does (A4 unless asked), pictures read "
    "beside the document.",
    {{"--a5", "A5 pages"}, {"--format32", "130 x 200 mm pages"}, {"--zaze", "the Zaze script, right to left"},
        {"--mono", "greys instead of colours"}},
    runBookDocx, ToolCommand::Needs::Gui);

} // namespace
