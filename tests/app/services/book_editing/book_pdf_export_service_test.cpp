/*
 * Builds small books into PDF bytes through BookPdfExportService and reads those bytes back with
 * other readers, so that the finished page is checked and not the calls that drew it. The
 * fixture's build() packs document, options, cache key, pictures and progress list into one
 * request and runs the task to its result; pdfText() and pdfWords() then hand the bytes to
 * pdftotext, and one test opens them with QPdfDocument. Builds within one test share a service and
 * so its cache, which means a new book needs a new key. The last two tests make no PDF and check
 * colours and margins alone.
 */
#include "app/services/book_editing/book_pdf_export_service.h"
#include "app/services/book_editing/book_pdf_renderer.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"
#include "tests/support/test_paths.h"

#include <QBuffer>
#include <QImage>
#include <QPdfDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Size and alignment are the same for each text block, so tests differ only in type, text, page
// break and direction.
BookDocumentBlock textBlock(BookDocumentBlockType type, const QString &text, bool pageBreak = false,
    Qt::LayoutDirection direction = Qt::LeftToRight)
{
    BookDocumentBlock block;
    block.type = type;
    block.direction = direction;
    block.pageBreakBefore = pageBreak;
    BookDocumentTextBlock body;
    body.runs = {BookDocumentTextRun {.text = text}};
    body.fontSizePt = 12;
    body.alignment = BookDocumentAlignment::justify;
    block.content = body;
    return block;
}

BookDocumentBlock imageBlock(const QString &url, double width, double height)
{
    BookDocumentBlock block;
    block.type = BookDocumentBlockType::image;
    block.content = BookDocumentImageBlock {url, width, height};
    return block;
}

BookPdfExportOptions optionsFor(QSizeF page, const QString &suffix)
{
    BookPdfExportOptions options;
    options.pageFormat = page;
    options.suffix = suffix;
    return options;
}

QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// GoogleTest makes a new fixture object for each test, so the service starts with an empty cache
// and the files written to m_dir go away with the test.
class BookPdfExport : public ::testing::Test {
protected:
    BookPdfExportResult build(BookDocument document, BookPdfExportOptions options, QString key,
        QList<BookPdfProgress> *progress = nullptr, QHash<QString, QByteArray> pictures = {})
    {
        BookPdfExportRequest request;
        request.document = std::move(document);
        request.options = std::move(options);
        request.cacheKey = std::move(key);
        // The captures of a coroutine lambda live in the lambda object and not in the coroutine's
        // frame, so the request that holds it has to stay alive while a picture is being loaded.
        // The map is captured by value and the block is taken by value for the same reason:
        // neither may dangle after a suspension.
        request.loadImage = [pictures](BookDocumentImageBlock block,
                                BookPdfRenderQuality) -> QCoro::Task<std::optional<BookPdfImageAsset>> {
            // An unknown URL gives no asset, which is how a test asks for the "picture not found"
            // text on the page.
            if (!pictures.contains(block.url))
                co_return std::nullopt;
            co_return BookPdfImageAsset {pictures.value(block.url)};
        };
        // The list belongs to the caller and is captured as a bare pointer; null means that the
        // test does not look at progress.
        request.onProgress = [progress](BookPdfProgress step) {
            if (progress)
                progress->append(step);
        };
        return runTask(m_clock, m_service.build(std::move(request)));
    }

    // The text poppler reads from one page, or all of them.
    QString pdfText(const QByteArray &pdf, int page = 0)
    {
        // Each call overwrites the same file, so a result has to be read before the next call.
        // Page 0 sends no range and gives the text of the whole book.
        const QString path = m_dir.filePath(u"out.pdf"_s);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(pdf);
        // Closing flushes the bytes; without it pdftotext could open a file that is still short.
        file.close();
        QStringList arguments;
        if (page > 0)
            arguments << u"-f"_s << QString::number(page) << u"-l"_s << QString::number(page);
        // The options stand before the file name, and the dash after it sends the text to standard
        // output.
        arguments << path << u"-"_s;
        QProcess process;
        process.start(u"pdftotext"_s, arguments);
        process.waitForFinished(30000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // Every word poppler reads, with its page (from 1), its vertical extent and the page's height, in points.
    struct Word {
        int page = 0;
        QString text;
        // Measured downwards from the upper edge of the page, so a larger value is lower on the
        // paper and a negative one is off the top.
        double top = 0;
        double bottom = 0;
        double pageHeight = 0;
    };
    // Works through the -bbox output line by line. A page tag comes before the words of its page,
    // so the loop keeps the current page number and height and stamps them on each word that
    // follows.
    QList<Word> pdfWords(const QByteArray &pdf)
    {
        const QString path = m_dir.filePath(u"words.pdf"_s);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(pdf);
        file.close();
        QProcess process;
        process.start(u"pdftotext"_s, {u"-bbox"_s, path, u"-"_s});
        process.waitForFinished(30000);
        static const QRegularExpression pageTag(uR"re(<page width="([\d.]+)" height="([\d.]+)">)re"_s);
        // The vertical numbers may carry a minus sign, so a word that sticks out above the page is
        // still matched and a test can see it. The text is taken as it stands in the markup, with
        // entities such as &amp; left undecoded.
        static const QRegularExpression wordTag(
            uR"re(<word xMin="[\d.]+" yMin="([\d.-]+)" xMax="[\d.]+" yMax="([\d.-]+)">([^<]*)</word>)re"_s);
        QList<Word> words;
        // Zero until the first page tag raises it to 1, which keeps the numbers equal to those
        // pdftotext takes in -f and -l.
        int page = 0;
        double height = 0;
        for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n')) {
            if (const QRegularExpressionMatch found = pageTag.match(line); found.hasMatch()) {
                ++page;
                height = found.captured(2).toDouble();
            } else if (const QRegularExpressionMatch word = wordTag.match(line); word.hasMatch()) {
                words.append(
                    {page, word.captured(3), word.captured(1).toDouble(), word.captured(2).toDouble(), height});
            }
        }
        return words;
    }

    FakeClock m_clock {0};
    BookPdfExportService m_service {testPaths::source(u"."_s)};
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(BookPdfExport, PagesHaveThePresetSizes)
{
    const struct {
        const char *name;
        QSizeF page;
        QSizeF millimetres;
    } rows[] = {{"a4", BookPdfExportOptions::a4(), {210, 297}}, {"a5", BookPdfExportOptions::a5(), {148, 210}},
        {"format32", BookPdfExportOptions::format32(), {130, 200}}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The three builds share one cache, so each size has a key of its own.
        const BookPdfExportResult result
            = build({{u"Өлшем"_s}, {textBlock(BookDocumentBlockType::paragraph, u"Бет"_s)}},
                optionsFor(row.page, QString::fromLatin1(row.name)), u"size-"_s + QString::fromLatin1(row.name));
        // Declared before the document that reads from it, and therefore destroyed after it.
        QBuffer buffer;
        buffer.setData(result.bytes);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument pdf;
        pdf.load(&buffer);
        ASSERT_EQ(pdf.status(), QPdfDocument::Status::Ready);
        ASSERT_EQ(pdf.pageCount(), 1);
        const QSizeF points = pdf.pagePointSize(0);
        // A point is 1/72 inch. A width of 595 points gives 595 * 25.4 / 72 = 209.9 mm, so the
        // half millimetre lets a size rounded to whole points pass as 210.
        EXPECT_NEAR(points.width() * 25.4 / 72, row.millimetres.width(), 0.5);
        EXPECT_NEAR(points.height() * 25.4 / 72, row.millimetres.height(), 0.5);
    }
}

TEST_F(BookPdfExport, ChaptersStartPagesWithRunningNumbersAndTextStaysText)
{
    const QString sentence = u"Ертеде бір кедейдің үш ұлы болыпты."_s;
    // The first chapter asks for no page break and the other two do, so the six blocks fill three
    // pages.
    const BookDocument document {{u"Ертегілер"_s, u"Халық"_s, u"Қазақ ертегілері"_s},
        {textBlock(BookDocumentBlockType::chapter, u"Бірінші тарау"_s),
            textBlock(BookDocumentBlockType::paragraph, sentence),
            textBlock(BookDocumentBlockType::chapter, u"Екінші тарау"_s, true),
            textBlock(BookDocumentBlockType::paragraph, u"Мәтін"_s),
            textBlock(BookDocumentBlockType::chapter, u"Үшінші тарау"_s, true),
            imageBlock(u"pics/missing.png"_s, 0, 0)}};
    QList<BookPdfProgress> progress;
    const BookPdfExportResult result
        = build(document, optionsFor(BookPdfExportOptions::a5(), u"a5"_s), u"chapters"_s, &progress);
    EXPECT_FALSE(result.fromCache);
    const QStringList chapters {u"Бірінші тарау"_s, u"Екінші тарау"_s, u"Үшінші тарау"_s};
    for (int page = 1; page <= 3; ++page) {
        const QString text = pdfText(result.bytes, page);
        EXPECT_TRUE(text.contains(chapters.at(page - 1))) << text.toStdString();
        // The page number has to be the last thing read from its page, after the body text.
        EXPECT_TRUE(text.trimmed().endsWith(QString::number(page))) << text.toStdString();
    }
    // A range past the last page prints nothing, which shows that there is no fourth page.
    EXPECT_TRUE(pdfText(result.bytes, 4).trimmed().isEmpty());
    // Line breaks become single spaces here, so a sentence that was wrapped on the page is still
    // found whole.
    const QString all = pdfText(result.bytes).simplified();
    EXPECT_TRUE(all.contains(sentence)) << all.toStdString();
    EXPECT_TRUE(all.contains(u"Сурет табылмады: pics/missing.png"_s)) << all.toStdString();
    // The metadata is searched for in the raw bytes, so it must be stored as plain UTF-8 XML and
    // not in a compressed stream.
    EXPECT_TRUE(result.bytes.contains(u"<dc:creator><rdf:Seq><rdf:li>Халық"_s.toUtf8()));
    EXPECT_TRUE(result.bytes.contains(u"Қазақ ертегілері"_s.toUtf8()));
    // Seven steps fit one for the fonts and one for each of the six blocks; only the first and the
    // last are looked at closely.
    ASSERT_EQ(progress.size(), 7);
    EXPECT_EQ(progress.first().phase, u"fonts"_s);
    EXPECT_EQ(progress.last().phase, u"layout"_s);
    EXPECT_EQ(progress.last().completed, 6);
    EXPECT_EQ(progress.last().total, 6);
}

TEST_F(BookPdfExport, ZazeTextIsLaidOutRightToLeftAndReadBack)
{
    const QString zaze = u"قازاقستان"_s;
    const BookDocument document {
        {u"Zaze"_s}, {textBlock(BookDocumentBlockType::paragraph, zaze + u" "_s + u"ەلى"_s, false, Qt::RightToLeft)}};
    BookPdfExportOptions options = optionsFor(BookPdfExportOptions::a4(), u"a4"_s);
    options.monochrome = true;
    const BookPdfExportResult result = build(document, options, u"zaze"_s);
    // Arabic letters may be read back as positional presentation forms. Compatibility
    // normalisation turns them into the base letters in which the expected word is written.
    const QString text = pdfText(result.bytes).normalized(QString::NormalizationForm_KC);
    EXPECT_TRUE(text.contains(zaze)) << text.toStdString();
}

TEST_F(BookPdfExport, PicturesAreDrawnAndLargeOnesScaledDown)
{
    // The longer side is brought down to 2600 and the shorter follows: 4000 x 1000 is scaled by
    // 0.65 to 2600 x 650.
    const QImage scaled = QImage::fromData(BookPdfExportService::prepareImageBytes(pngOf(4000, 1000)));
    EXPECT_EQ(scaled.size(), QSize(2600, 650));
    const QByteArray square = pngOf(2600, 2600);
    // A side of exactly 2600 is within the limit, and the very same bytes come back without being
    // encoded again. Bytes that are no picture also pass through unchanged.
    EXPECT_EQ(BookPdfExportService::prepareImageBytes(square), square);
    const QByteArray broken("not a picture");
    EXPECT_EQ(BookPdfExportService::prepareImageBytes(broken), broken);

    const BookPdfExportResult result = build({{u"Сурет"_s}, {imageBlock(u"a.png"_s, 100, 100)}},
        optionsFor(BookPdfExportOptions::a5(), u"a5"_s), u"picture"_s, nullptr, {{u"a.png"_s, pngOf(40, 40)}});
    EXPECT_FALSE(pdfText(result.bytes).contains(u"Сурет табылмады"_s));
    // The missing placeholder alone would not prove a drawing, so the file must hold an image
    // object too.
    EXPECT_TRUE(result.bytes.contains("/Image"));
}

TEST_F(BookPdfExport, TheCacheReturnsRepeatsAndKeepsNine)
{
    const BookDocument document {{u"Кэш"_s}, {textBlock(BookDocumentBlockType::paragraph, u"Бір"_s)}};
    const BookPdfExportOptions options = optionsFor(BookPdfExportOptions::a4(), u"a4"_s);
    const BookPdfExportResult first = build(document, options, u"cache-0"_s);
    QList<BookPdfProgress> progress;
    const BookPdfExportResult repeat = build(document, options, u"cache-0"_s, &progress);
    EXPECT_TRUE(repeat.fromCache);
    EXPECT_EQ(repeat.bytes, first.bytes);
    // A hit does no layout work and so reports no steps.
    EXPECT_TRUE(progress.isEmpty());
    for (int i = 1; i <= 8; ++i)
        build(document, options, u"cache-"_s + QString::number(i));
    // With cache-0 the loop makes nine keys, all still held. These two reads do not protect an
    // entry: cache-0 is read just before the tenth key arrives and is the one dropped, so age
    // counts from the build and not from the last use.
    EXPECT_TRUE(build(document, options, u"cache-1"_s).fromCache);
    EXPECT_TRUE(build(document, options, u"cache-0"_s).fromCache);
    build(document, options, u"cache-9"_s); // the tenth key
    EXPECT_FALSE(build(document, options, u"cache-0"_s).fromCache);
}

TEST_F(BookPdfExport, ATableRowTallerThanThePageIsSplitNeverCut)
{
    // The numbers are padded to three digits, сөз001 to сөз500, so that each word is unique and a
    // lost, repeated or moved one shows in the comparison.
    QStringList words;
    for (int i = 1; i <= 500; ++i)
        words.append(u"сөз%1"_s.arg(i, 3, 10, QChar(u'0')));
    BookDocumentBlock table;
    table.type = BookDocumentBlockType::table;
    table.content = BookDocumentTableBlock {{{u"Тақырып"_s, u"Түсінік"_s}, {words.join(u' '), u"қысқа"_s}}};
    const BookPdfExportResult result
        = build({{u"Кесте"_s}, {textBlock(BookDocumentBlockType::paragraph, u"Алды"_s), table}},
            optionsFor(BookPdfExportOptions::a5(), u"a5"_s), u"tall-row"_s);
    QStringList read;
    int lastPage = 0;
    for (const Word &word : pdfWords(result.bytes)) {
        lastPage = std::max(lastPage, word.page);
        // Leaves out the table's header, the neighbouring cell, the paragraph before the table and
        // the page numbers.
        if (!word.text.startsWith(u"сөз"_s))
            continue;
        read.append(word.text);
        EXPECT_GE(word.top, 0) << word.text.toStdString();
        EXPECT_LE(word.bottom, word.pageHeight) << word.text.toStdString();
    }
    EXPECT_EQ(read, words); // each word once, in order, on a page
    EXPECT_GE(lastPage, 2);
}

TEST_F(BookPdfExport, ThePageNumberStaysOnThePageForEveryBottomMargin)
{
    QList<BookDocumentBlock> blocks;
    for (int i = 0; i < 40; ++i)
        blocks.append(
            textBlock(BookDocumentBlockType::paragraph, u"Ертеде бір кедейдің үш ұлы болыпты, бәрі де еңбекқор."_s));
    // The values are centimetres and run from no margin at all to a wide one. The margin is also
    // part of the key, so no round is answered with another round's pages.
    for (const double bottom : {0.0, 0.2, 0.4, 0.6, 1.0, 2.5}) {
        SCOPED_TRACE(bottom);
        BookPdfExportOptions options = optionsFor(BookPdfExportOptions::a5(), u"a5"_s);
        options.top = 1;
        options.bottom = bottom;
        const BookPdfExportResult result = build({{u"Бет"_s}, blocks}, options, u"bottom-"_s + QString::number(bottom));
        const QList<Word> words = pdfWords(result.bytes);
        int pages = 0;
        for (const Word &word : words)
            pages = std::max(pages, word.page);
        ASSERT_GE(pages, 2);
        for (int page = 1; page <= pages; ++page) {
            SCOPED_TRACE(page);
            std::optional<Word> number;
            double textBottom = 0;
            for (const Word &word : words) {
                if (word.page != page)
                    continue;
                // The paragraphs hold no digits, so a word equal to the page's number can only be
                // the number itself. Digits added to the text above could be mistaken for it.
                if (word.text == QString::number(page))
                    number = word;
                else
                    textBottom = std::max(textBottom, word.bottom);
            }
            // Stops here when a page has no number, as the lines below read through the optional.
            ASSERT_TRUE(number);
            EXPECT_LE(number->bottom, number->pageHeight);
            EXPECT_LT(textBottom, number->top); // below the text, never over it
        }
    }
}

TEST(BookPdfColours, PaletteAndColourTexts)
{
    EXPECT_EQ(BookPdfRenderer::accentFor(u"CAUTION"_s, false), QColor(0xF5, 0x7C, 0x00));
    EXPECT_EQ(BookPdfRenderer::accentFor(u"LEAD"_s, false), QColor(0x1E, 0x88, 0xE5));
    // No callout type gives the same blue as LEAD.
    EXPECT_EQ(BookPdfRenderer::accentFor(std::nullopt, false), QColor(0x1E, 0x88, 0xE5));
    // In monochrome the accent is a dark grey in place of a colour.
    EXPECT_EQ(BookPdfRenderer::accentFor(u"TIP"_s, true), QColor(0x1F, 0x1F, 0x1F));
    EXPECT_EQ(BookPdfRenderer::colorFromHex(u"#8B4513"_s), QColor(0x8B, 0x45, 0x13));
    // Text that is no hex colour falls back to black.
    EXPECT_EQ(BookPdfRenderer::colorFromHex(u"zz"_s), QColor(Qt::black));
}

TEST(BookPdfOptions, InsetsTakeTheWiderMarginOfEachSide)
{
    BookPdfExportOptions options;
    options.pageFormat = BookPdfExportOptions::a4();
    options.oddLeft = 2;
    options.evenLeft = 2.5;
    options.oddRight = 1;
    options.evenRight = 1.5;
    const QMarginsF insets = options.resolvedPageInsets();
    // The even page has the wider left margin, 2.5 cm against 2, and 2.5 * 72 / 2.54 is about
    // 70.87 points. The right side is likewise 1.5 cm, about 42.52 points.
    EXPECT_NEAR(insets.left(), 2.5 * 72 / 2.54, 1e-9);
    EXPECT_NEAR(insets.right(), 1.5 * 72 / 2.54, 1e-9);
    // Twenty characters reach just past the second key, so this fixes the order of the first two
    // and the empty suffix of untouched options.
    EXPECT_EQ(options.cacheDescriptor().left(20), uR"({"suffix":"","width")"_s);
}
