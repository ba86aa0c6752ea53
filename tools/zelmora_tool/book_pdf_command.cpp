// zelmora-tool book-pdf SEGMENTS_JSON OUT.pdf: a book's segments exported as the reader's PDF export makes them.
#include "book_pdf_command.h"

#include "app/controllers/book_editing/book_export_controller.h"
#include "app/models/book_editing/book_document_parser.h"
#include "app/platform/files/asset_bundle.h"
#include "app/services/reader/reader_zaze_memo.h"
#include "tool_command.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Awaits the export inside a coroutine so that build() can stay an ordinary blocking function. The
// three results and the loop are references to build()'s locals, so build() must not return before
// `done` is set. An exception is turned into text here, because nobody awaits this task and could
// receive it.
QCoro::Task<> exportInto(BookPdfExportRequest request, QByteArray &out, QString &failure, bool &done, QEventLoop &loop)
{
    try {
        // Lives in the coroutine's frame, so the service outlasts each suspension of the build
        // that runs on it.
        BookPdfExportService service(AssetBundle::root().rootDir());
        QCoro::Task<BookPdfExportResult> building = service.build(std::move(request));
        out = (co_await std::move(building)).bytes;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // Set before quit() because the export may end before the loop has started. Quitting a loop
    // that isn't running has no effect, so the flag is what tells build() not to enter it.
    done = true;
    loop.quit();
}

// Reads the input, hands the bytes to bookPdfTool::build() and writes the result. Exit codes: 2
// for wrong usage, 1 for a file or export that fails, 0 on success.
int runBookPdf(const std::vector<std::string> &args)
{
    std::vector<std::string> files;
    bookPdfTool::Options options;
    for (const std::string &arg : args) {
        if (arg == "--a5")
            options.suffix = u"a5"_s;
        else if (arg == "--format32")
            options.suffix = u"format32"_s;
        else if (arg == "--zaze")
            options.zaze = true;
        else if (arg == "--mono")
            options.monochrome = true;
        else
            files.push_back(arg);
    }
    // An unknown flag has been collected as a path, so it shows up here as a wrong count.
    if (files.size() != 2) {
        std::fputs("usage: zelmora-tool book-pdf SEGMENTS_JSON OUT.pdf [--a5|--format32] [--zaze] [--mono]\n", stderr);
        return 2;
    }
    QFile in(QString::fromStdString(files[0]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "book-pdf: cannot read %s\n", files[0].c_str());
        return 1;
    }
    options.pictureFolder = QFileInfo(in.fileName()).absolutePath();
    try {
        const QByteArray pdf = bookPdfTool::build(in.readAll(), options);
        QFile out(QString::fromStdString(files[1]));
        // The output is opened after build() has returned, so a failed export doesn't truncate an
        // earlier PDF.
        if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size()) {
            std::fprintf(stderr, "book-pdf: cannot write %s\n", files[1].c_str());
            return 1;
        }
        std::printf("%s: %lld bytes\n", files[1].c_str(), static_cast<long long>(pdf.size()));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "book-pdf: %s\n", error.what());
        return 1;
    }
    return 0;
}

const ToolCommand bookPdfCommand("book-pdf", "book-pdf SEGMENTS_JSON OUT.pdf [--a5|--format32] [--zaze] [--mono]",
    "Exports a book's segments document to a PDF as the reader's export does (A4 unless asked), pictures read beside "
    "the document.",
    {{"--a5", "A5 pages"}, {"--format32", "130 x 200 mm pages"}, {"--zaze", "the Zaze script, right to left"},
        {"--mono", "greys instead of colours"}},
    runBookPdf, ToolCommand::Needs::Gui);

} // namespace

// Accepts both shapes of the document and keeps the order of the list. Bytes that aren't JSON, or
// JSON without a list, throw; an empty list is valid and gives no segments, which the callers then
// report as nothing to export.
QList<Segment> bookPdfTool::segmentsOf(const QByteArray &bytes)
{
    const std::optional<ordered_json> root
        = json::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!root)
        throw std::runtime_error("the file holds no JSON");
    // Points into `root` without copying, so `root` has to stay alive and unchanged until the loop
    // below is done.
    const ordered_json *list = root->is_array() ? &*root : nullptr;
    // The key is tested with contains() first: `root` is const, so [] can't create a missing
    // entry.
    if (root->is_object() && root->contains("segments") && (*root)["segments"].is_array())
        list = &(*root)["segments"];
    if (!list)
        throw std::runtime_error("no segment list");
    QList<Segment> segments;
    // Entries that aren't objects are dropped, so [{...}, 5, {...}] gives two segments and the
    // second object gets index 1. Indexes into the result therefore may differ from positions in
    // the file.
    for (const ordered_json &item : *list) {
        if (item.is_object())
            segments.append(Segment::fromJson(item));
    }
    return segments;
}

// Parses the segments into a book document, describes the export in a request, then runs the
// asynchronous export to its end on a local event loop. Failures from any of these steps reach the
// caller as exceptions.
QByteArray bookPdfTool::build(const QByteArray &segmentsJson, const Options &options)
{
    const QList<Segment> segments = segmentsOf(segmentsJson);
    BookDocumentParserConfig config {.baseFontSize = 18, .lineHeight = 1.6};
    // The script changes two things in the parser, direction and text, and the page options below
    // get the same direction. They have to agree.
    if (options.zaze) {
        config.direction = Qt::RightToLeft;
        config.textTransform = [](const QString &text) { return ReaderZazeMemo::convertUncached(text); };
    }
    const BookDocument document
        = BookDocumentParser::parse(BookModel {.id = u"tool"_s, .title = u"Кітап"_s}, config, segments);
    if (document.blocks.isEmpty())
        throw std::runtime_error("nothing to export");
    DocumentExportOptions page = DocumentExportOptions::defaultFor(options.zaze ? Qt::RightToLeft : Qt::LeftToRight);
    // Any suffix other than "a5" and "format32" gives A4, including the default "a4".
    page.preset = options.suffix == u"a5" ? BookPdfPagePreset::a5
        : options.suffix == u"format32"   ? BookPdfPagePreset::format32
                                          : BookPdfPagePreset::a4;
    page.monochrome = options.monochrome;
    BookPdfExportRequest request;
    request.document = document;
    request.options = BookExportController::pdfOptionsFor(page);
    // A fresh key: the tool always writes what the document holds now.
    request.cacheKey = QUuid::createUuid().toString();
    const QString folder = options.pictureFolder;
    // The folder is captured by value, so the loader doesn't depend on `options`. The block is
    // taken by value as well, which copies it into the coroutine's frame.
    request.loadImage = [folder](BookDocumentImageBlock block,
                            BookPdfRenderQuality) -> QCoro::Task<std::optional<BookPdfImageAsset>> {
        QFile file(QFileInfo(block.url).isAbsolute() ? block.url : QDir(folder).filePath(block.url));
        // An unreadable picture is reported as no picture, not as an exception. A readable one is
        // passed on as raw file bytes, undecoded.
        if (!file.open(QIODevice::ReadOnly))
            co_return std::nullopt;
        co_return BookPdfImageAsset {file.readAll()};
    };
    QByteArray out;
    QString failure;
    bool done = false;
    QEventLoop loop;
    // A QCoro task starts running at once, so it may already be finished when this call returns.
    // `out`, `failure`, `done` and `loop` are declared before it because it writes to them.
    QCoro::Task<> running = exportInto(std::move(request), out, failure, done, loop);
    if (!done)
        loop.exec();
    // Rethrows on the caller's side what exportInto() caught as text.
    if (!failure.isEmpty())
        throw std::runtime_error(failure.toStdString());
    return out;
}
