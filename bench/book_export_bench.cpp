// The book PDF export of a 5,000-segment book of the benchmark text (a chapter heading every 100 segments, a
// picture every 50): the parse, the layout and writing against its peer, QTextDocument::print of the same
// paragraphs on a QPdfWriter (the target is at most 2x), the peak resident memory the export added, and a repeat
// served from the cache; then the Word export of the same book (writers, parts and archive) against libzip
// deflating the same part bytes alone. ZELMORA_BOOK_PDF_OUT names a file to keep the PDF in, for a look.
#include "app/models/book_editing/book_document_parser.h"
#include "app/models/books/book_model.h"
#include "app/models/segments/segment_model.h"
#include "app/services/book_editing/book_pdf_export_service.h"
#include "app/services/book_editing/book_pdf_fonts.h"
#include "app/services/book_editing/book_pdf_renderer.h"
#include "app/services/book_editing/docx_package.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSegments = 5000;

QString dataDir()
{
    // The environment variable wins over the folder compiled in, so the data can be moved without
    // a rebuild.
    const QString fromEnvironment = qEnvironmentVariable("ZELMORA_SHARED_DATA_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(ZELMORA_SHARED_DATA_DIR) : fromEnvironment;
}

// An unreadable file gives an empty list, which main takes as the sign to stop before measuring.
// Blank lines are dropped, so each entry holds some characters.
QStringList paragraphs()
{
    QFile file(dataDir() + u"/kk-bench.txt"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Reads one figure from the process status, where a line looks like "VmRSS: 20480 kB": the name is
// cut off by its length, the first word is 20480, and dividing by 1024 gives 20 MiB. Pass the
// colon with the name, or it stays in front of the number and the conversion yields 0.
double residentMiB(const char *field)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// Writing 5 makes the kernel lower VmHWM to the present resident size, so a later reading shows
// the peak reached since this call and not one left from the set-up.
void resetPeakResident()
{
    QFile refs(u"/proc/self/clear_refs"_s);
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

QByteArray picture(int seed)
{
    QImage image(900, 600, QImage::Format_RGB32);
    // The hue follows the seed, so pictures differ: seed 25 gives 925 % 360 = 205.
    image.fill(QColor::fromHsv(seed * 37 % 360, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray peerPdf(const QStringList &texts)
{
    QTextDocument document;
    document.setDefaultFont(BookPdfFonts::font(BookPdfFonts::Role::durAra, 13.5));
    QTextCursor cursor(&document);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // A new document already holds one empty block, so the first text goes into it and a block
        // is inserted only between texts.
        if (i > 0)
            cursor.insertBlock();
        cursor.insertText(texts.at(i));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    document.print(&writer);
    return bytes;
}

// Runs one build through the service and ends the caller's loop. The flag and the loop are
// references, so both must outlive the coroutine; the request is a copy, which lets main use its
// own again for the second round.
QCoro::Task<> buildOnce(BookPdfExportService &service, BookPdfExportRequest request, bool &fromCache, QEventLoop &loop)
{
    QCoro::Task<BookPdfExportResult> building = service.build(std::move(request));
    fromCache = (co_await std::move(building)).fromCache;
    loop.quit();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList source = paragraphs();
    if (source.isEmpty()) {
        std::printf("missing %s/kk-bench.txt: nothing to measure\n", qPrintable(dataDir()));
        return 0;
    }
    // Fonts are loaded before the first timer starts, so their loading is not charged to the
    // export or to the peer.
    BookPdfFonts::ensureLoaded(QStringLiteral(ZELMORA_SOURCE_DIR));
    QList<Segment> segments;
    QStringList texts;
    QHash<QString, QByteArray> pictures;
    // Headings fall on 0, 100, 200 and so on, pictures on 25, 75, 125 and so on, which makes 50
    // headings, 100 pictures and 4,850 paragraphs. Pictures get no entry in texts, since the peer
    // prints text only.
    for (int i = 0; i < kSegments; ++i) {
        if (i % 100 == 0) {
            const QString title = u"Тарау "_s + QString::number(i / 100 + 1);
            segments.append(Segment(SegmentFields {.type = u"heading"_s, .index = i, .text = title, .level = 1}));
            texts.append(title);
        } else if (i % 50 == 25) {
            const QString name = u"pic%1.png"_s.arg(i);
            pictures.insert(name, BookPdfExportService::prepareImageBytes(picture(i)));
            segments.append(
                Segment(SegmentFields {.type = u"image"_s, .index = i, .url = name, .width = 900, .height = 600}));
        } else {
            // The benchmark text starts over when it has fewer paragraphs than the book needs.
            const QString text = source.at(i % source.size());
            segments.append(Segment(SegmentFields {.type = u"paragraph"_s, .index = i, .text = text}));
            texts.append(text);
        }
    }
    const BookModel book {.id = u"bench"_s, .title = u"Бенчмарк"_s};
    QElapsedTimer timer;
    timer.start();
    const BookDocument document = BookDocumentParser::parse(book, {.baseFontSize = 18, .lineHeight = 1.6}, segments);
    const double parseMs = timer.nsecsElapsed() / 1e6;

    BookPdfExportOptions options;
    options.pageFormat = BookPdfExportOptions::a4();
    options.suffix = u"a4"_s;
    peerPdf(texts.mid(0, 50)); // warms the font caches
    // The present size is the base that the peak is later measured from, so it is read just before
    // the render, after the warm-up has taken its memory.
    const double before = residentMiB("VmRSS:");
    resetPeakResident();
    timer.restart();
    const QByteArray pdf = BookPdfRenderer::render(document, options, pictures, {});
    const double pdfMs = timer.nsecsElapsed() / 1e6;
    const double peakGrowth = residentMiB("VmHWM:") - before;
    // The same book without its pictures: the peer draws text only.
    BookDocument textOnly = document;
    // Only the copy loses its picture blocks; the service below still builds from the full
    // document.
    textOnly.blocks.removeIf([](const BookDocumentBlock &block) { return block.image() != nullptr; });
    timer.restart();
    BookPdfRenderer::render(textOnly, options, {}, {});
    const double textMs = timer.nsecsElapsed() / 1e6;
    timer.restart();
    const QByteArray peer = peerPdf(texts);
    const double peerMs = timer.nsecsElapsed() / 1e6;

    BookPdfExportService service((QStringLiteral(ZELMORA_SOURCE_DIR)));
    BookPdfExportRequest request;
    request.document = document;
    request.options = options;
    request.cacheKey = u"bench"_s;
    // Pictures are answered from memory by name, so the service's build waits on no file or
    // network for them.
    request.loadImage = [pictures](BookDocumentImageBlock block,
                            BookPdfRenderQuality) -> QCoro::Task<std::optional<BookPdfImageAsset>> {
        co_return BookPdfImageAsset {pictures.value(block.url)};
    };
    bool fromCache = false;
    // The first round fills the cache and the second repeats the same key. Timer and flag are
    // overwritten each round, so the figures printed belong to the second, and the flag shows
    // whether it really came from the cache.
    for (int round = 0; round < 2; ++round) {
        QEventLoop loop;
        timer.restart();
        QCoro::Task<> running = buildOnce(service, request, fromCache, loop);
        // A build that finishes without suspending has already called quit, which does nothing on
        // a loop that is not running. Entering the loop then would wait forever.
        if (!running.isReady())
            loop.exec();
    }
    const double cachedMs = timer.nsecsElapsed() / 1e6;

    const DocxPageGeometry geometry = DocxPageGeometry::from({});
    QHash<qsizetype, DocxPicture> docxPictures;
    // Pictures are keyed by their position in the segment list, and 900 by 600 repeats the size
    // that picture() draws.
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (segments.at(i).isImage())
            docxPictures.insert(i, {pictures.value(*segments.at(i).url()), 900, 600});
    }
    // This timing covers the body, the parts and the archive together.
    timer.restart();
    const DocxBody body = DocxPackage::body(segments, {}, geometry, docxPictures);
    const QList<std::pair<QString, QByteArray>> parts
        = DocxPackage::parts({.bodyXml = body.xml, .geometry = geometry, .title = book.title, .media = body.media});
    const QByteArray docx = DocxPackage::zip(parts);
    const double docxMs = timer.nsecsElapsed() / 1e6;
    // Zipping the finished parts again gives the archive's share alone. A docx / zip ratio of 1.5
    // would mean that writing the XML adds half as much time as the compression takes.
    timer.restart();
    DocxPackage::zip(parts);
    const double zipMs = timer.nsecsElapsed() / 1e6;

    std::printf("book: %d segments, %lld blocks, %lld pictures\n", kSegments,
        static_cast<long long>(document.blocks.size()), static_cast<long long>(pictures.size()));
    std::printf("parse: %.1f ms\n", parseMs);
    std::printf("pdf: %.0f ms, %.2f MiB, peak +%.1f MiB\n", pdfMs, pdf.size() / 1048576.0, peakGrowth);
    std::printf("peer QTextDocument::print: %.0f ms, %.2f MiB\n", peerMs, peer.size() / 1048576.0);
    std::printf("pdf without pictures: %.0f ms\n", textMs);
    // The tiny lower bound keeps a zero time from dividing by zero.
    std::printf("pdf / peer: %.2fx, without pictures %.2fx (target at most 2x)\n", pdfMs / std::max(peerMs, 1e-9),
        textMs / std::max(peerMs, 1e-9));
    std::printf("cached repeat: %.3f ms (fromCache=%s)\n", cachedMs, fromCache ? "true" : "false");
    std::printf("docx: %.0f ms, %.2f MiB; libzip on the same parts: %.0f ms; docx / zip: %.2fx\n", docxMs,
        docx.size() / 1048576.0, zipMs, docxMs / std::max(zipMs, 1e-9));
    // The PDF kept is the one from the timed render with pictures, not the service's. Writing it
    // comes after the last measurement, so it cannot affect a figure.
    const QString keep = qEnvironmentVariable("ZELMORA_BOOK_PDF_OUT");
    if (!keep.isEmpty()) {
        QFile out(keep);
        if (out.open(QIODevice::WriteOnly))
            out.write(pdf);
    }
    return 0;
}
