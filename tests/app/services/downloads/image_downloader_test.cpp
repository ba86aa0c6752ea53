#include "app/utils/books/book_document_security_exception.h"
#include "app/services/downloads/image_downloader.h"
#include "tests/app/services/downloads/download_harness.h"
#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Both calls start before either ends; each answers its path or its failure's text.
QCoro::Task<QStringList> downloadTwice(ImageDownloader &downloader, QString source)
{
    // A QCoro task starts running when it is called, not when it is awaited, so the second call
    // meets the first one still in flight. Awaiting the first before making the second would test
    // two downloads in a row instead.
    QCoro::Task<QString> first = downloader.downloadImage(source);
    QCoro::Task<QString> second = downloader.downloadImage(source);
    QStringList outcomes;
    // The loop goes over pointers because a task can be moved but not copied into the list. The
    // try block sits inside the loop so that a failure of the first call still leaves the second
    // one awaited and recorded.
    for (QCoro::Task<QString> *call : {&first, &second}) {
        try {
            outcomes.append(co_await std::move(*call));
        } catch (const std::exception &error) {
            outcomes.append(u"failed: "_s + QString::fromUtf8(error.what()));
        }
    }
    co_return outcomes;
}

class ImageDownloaderTest : public testing::Test, public DownloadHarness {
protected:
    // The default empty list lets the test framework construct this fixture without arguments,
    // while a derived fixture can pass extra hosts to the harness.
    explicit ImageDownloaderTest(QStringList regionalHosts = {})
        : DownloadHarness(std::move(regionalHosts))
    {
    }

    std::unique_ptr<ImageDownloader> downloader(const QString &bookId = u"b1"_s)
    {
        return std::make_unique<ImageDownloader>(
            bookId, bookDir(bookId), ImageDownloader::Dependencies {api, clock, clients()});
    }

    // The picture's local path, or "failed: " and the failure's text.
    QString download(ImageDownloader &images, const QString &source)
    {
        // A coroutine's exception comes out where its result is taken, so running the task inside
        // the try block is enough to catch a failure from any attempt.
        try {
            return run(images.downloadImage(source));
        } catch (const std::exception &error) {
            return u"failed: "_s + QString::fromUtf8(error.what());
        }
    }

    // The downloader is given the book's folder, not this one. The tests therefore also fix the
    // rule that pictures go into a subfolder called "images".
    QString imagesDir() const { return bookDir(u"b1"_s) + u"/images"_s; }
};

TEST_F(ImageDownloaderTest, SourcesBecomeAddressesOnTheBackEnd)
{
    const struct {
        const char *name;
        QString source;
        QString requestedPath;
    } rows[] = {
        {"bareName", u"a.png"_s, u"/uploads/b1/images/a.png"_s},
        {"underImages", u"images/b.png"_s, u"/uploads/b1/images/b.png"_s},
        {"uploadsPath", u"/uploads/x/c.png"_s, u"/uploads/x/c.png"_s},
        {"absoluteElsewhere", u"https://cdn.zelmora.test/pics/d.png"_s, u"/pics/d.png"_s},
    };
    const auto images = downloader();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        standIn.route("GET", row.requestedPath, picture(pngBytes()));
        const QString local = download(*images, row.source);
        // The local name is the source's last path component, whatever came before it: a source
        // ending in /pics/d.png is stored as images/d.png.
        EXPECT_EQ(local, imagesDir() + u'/' + row.source.section(u'/', -1));
        EXPECT_EQ(readFile(local), pngBytes());
        const StandInRequest request = standIn.requests().back();
        EXPECT_EQ(request.path, row.requestedPath);
        EXPECT_EQ(request.headers.value("User-Agent"), "Zelmora Reader App");
        EXPECT_EQ(request.headers.value("Accept"), "image/*");
        EXPECT_EQ(request.headers.value("Cache-Control"), "no-cache");
    }
    // Four rows gave four requests, so a successful download costs exactly one request with no
    // check sent ahead of it.
    EXPECT_EQ(standIn.requests().size(), 4u);
    // A picture already there is not fetched again.
    EXPECT_EQ(download(*images, u"a.png"_s), imagesDir() + u"/a.png"_s);
    EXPECT_EQ(standIn.requests().size(), 4u);
    // Plain HTTP to another host is no address at all.
    EXPECT_EQ(download(*images, u"http://cdn.zelmora.test/e.png"_s), u"failed: Download failed after 3 attempts"_s);
    EXPECT_EQ(standIn.requests().size(), 4u);
}

TEST_F(ImageDownloaderTest, RefusedAnswersLeaveNoFile)
{
    // The rows fail at different checks. 99 bytes is one short of the smallest accepted size, the
    // HTML answer has good bytes but the wrong type, and the GIF has 200 bytes and an image type,
    // so just its leading bytes can give it away.
    const struct {
        const char *name;
        StandInAnswer answer;
        QString failure;
    } rows[] = {
        {"tooSmall", picture(pngBytes(99)), u"Downloaded file too small: 99 bytes"_s},
        {"notAnImage", picture(pngBytes(), "text/html"), u"Response is not an image type: text/html"_s},
        {"missing", picture("gone", "text/plain", 404), u"HTTP 404: Not Found"_s},
        {"gifIsNoPicture", picture(QByteArray("GIF89a").leftJustified(200, '\0'), "image/gif"),
            u"Downloaded file is invalid or corrupted"_s},
    };
    const auto images = downloader();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Every row reuses the same path and source. That works because a refused answer leaves
        // nothing on disk; a kept a.png would be returned without asking the server again.
        standIn.route("GET", u"/uploads/b1/images/a.png"_s, row.answer);
        EXPECT_EQ(download(*images, u"a.png"_s), u"failed: "_s + row.failure);
        // The whole folder is compared, not just a.png, so a partly written file under another
        // name would fail the test too.
        EXPECT_EQ(entriesOf(imagesDir()), QStringList());
    }
}

TEST_F(ImageDownloaderTest, AnAnswerWithoutAContentTypeIsJudgedByItsBytes)
{
    // The body is two JPEG marker bytes and 150 filler bytes, 152 in all, which is above the
    // 100-byte minimum. With no type to go by, those two bytes and the size have to be enough.
    scripted().answer(
        "GET", u"/uploads/b1/images/a.jpg"_s, FakeHttpAnswer::status(200, "\xFF\xD8" + QByteArray(150, 'j')));
    const auto images = downloader();
    EXPECT_EQ(download(*images, u"a.jpg"_s), imagesDir() + u"/a.jpg"_s);
}

TEST_F(ImageDownloaderTest, ThePictureTestKeepsOnlyJpegPngAndWebp)
{
    // Rows are padded to exactly 100 bytes, the smallest size that is kept, so the leading bytes
    // decide, except for the 99-byte PNG, which fails on size alone. The RIFF rows pass their
    // length (16 and 12) because the literals contain zero bytes, at which a plain C string would
    // end. RIFF alone is not enough: the WAVE row is refused.
    const struct {
        const char *name;
        QByteArray bytes;
        bool kept;
    } rows[] = {
        {"webp", QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16).leftJustified(100, '\0'), true},
        {"jpeg", QByteArray("\xFF\xD8\xFF").leftJustified(100, '\0'), true},
        {"png", pngBytes(100), true},
        {"gif", QByteArray("GIF89a").leftJustified(100, '\0'), false},
        {"pngOf99Bytes", pngBytes(99), false},
        {"riffWithoutWebp", QByteArray("RIFF\x10\0\0\0WAVE", 12).leftJustified(100, '\0'), false},
    };
    const auto images = downloader();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Asking the downloader for the path puts the file exactly where its own check will look.
        // The .img extension says nothing about the format, so the verdict has to come from the
        // contents.
        const QString local = images->getLocalImagePath(u"p.img"_s);
        writeFile(local, row.bytes);
        EXPECT_EQ(run(images->isImageDownloaded(u"p.img"_s)), row.kept);
        EXPECT_EQ(QFile::exists(local), row.kept); // what fails is deleted, so it is fetched again
    }
}

TEST_F(ImageDownloaderTest, TwoCallersOfOneSourceShareOneDownload)
{
    const auto images = downloader();
    standIn.route("GET", u"/uploads/b1/images/a.png"_s, picture(pngBytes()));
    const QString local = imagesDir() + u"/a.png"_s;
    EXPECT_EQ(run(downloadTwice(*images, u"a.png"_s)), (QStringList {local, local}));
    // The request count is what proves the sharing, since two separate downloads would return the
    // same path as well.
    EXPECT_EQ(standIn.requests().size(), 1u);

    // Both share the failure too: one download's three attempts, and no unchecked file for the second caller.
    standIn.route("GET", u"/uploads/b1/images/b.png"_s, picture("gone", "text/plain", 404));
    const QString failed = u"failed: HTTP 404: Not Found"_s;
    EXPECT_EQ(run(downloadTwice(*images, u"b.png"_s)), (QStringList {failed, failed}));
    // Two separate downloads would have made six requests here.
    EXPECT_EQ(standIn.requests("GET", u"/uploads/b1/images/b.png"_s).size(), 3u);
}

TEST_F(ImageDownloaderTest, LocalNamesStayInsideTheImagesFolder)
{
    const auto images = downloader();
    // A last component that is empty, "." or "..", or that holds a backslash or a control
    // character, is replaced by a derived name. A usable extension survives, so the backslash row
    // still ends in .png. A query is not cut off: a.png?v=2 stays the file name.
    const struct {
        const char *name;
        QString source;
        QString fileName; // "hash" for a derived name, with the extension after it
    } rows[] = {
        {"lastComponent", u"uploads/b1/images/a.png"_s, u"a.png"_s},
        {"queryKept", u"pics/a.png?v=2"_s, u"a.png?v=2"_s},
        {"parentSegment", u"pics/.."_s, u"hash"_s},
        {"currentSegment", u"pics/."_s, u"hash"_s},
        {"trailingSlash", u"pics/"_s, u"hash"_s},
        {"backslashes", u"a\\..\\..\\b.png"_s, u"hash.png"_s},
        {"controlCharacter", u"a\nb.jpg"_s, u"hash.jpg"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString local = images->getLocalImagePath(row.source);
        EXPECT_EQ(QFileInfo(local).absolutePath(), imagesDir());
        const QString name = QFileInfo(local).fileName();
        if (row.fileName.startsWith(u"hash"_s)) {
            EXPECT_TRUE(name.startsWith(u"image_"_s)) << name.toStdString();
            // Dropping the four letters of "hash" leaves the expected extension, for example
            // ".png". For a plain "hash" row the rest is empty, which any name ends with, so there
            // the prefix alone is checked.
            EXPECT_TRUE(name.endsWith(row.fileName.mid(4))) << name.toStdString();
        } else {
            EXPECT_EQ(name, row.fileName);
        }
    }

    // A source ending in ".." is fetched (as the server resolves it) into images/, never beside it.
    standIn.route("GET", u"/uploads/b1/images/"_s, picture(pngBytes()));
    const QString local = download(*images, u"pics/.."_s);
    EXPECT_EQ(QFileInfo(local).absolutePath(), imagesDir());
    // The book's folder must hold nothing but "images". A name of ".." taken literally would point
    // at this folder itself.
    EXPECT_EQ(entriesOf(bookDir(u"b1"_s)), QStringList {u"images"_s});
    EXPECT_EQ(entriesOf(imagesDir()), QStringList {QFileInfo(local).fileName()});
}

TEST_F(ImageDownloaderTest, TheProbeReportsTheFirstAddressThatAnswers)
{
    const auto images = downloader();
    standIn.route("GET", u"/uploads/b1/images/a.png"_s, picture(pngBytes()));
    const ImageUrlProbe found = run(images->testImageUrl(u"a.png"_s));
    EXPECT_TRUE(found.success);
    EXPECT_EQ(found.statusCode, 200);
    EXPECT_EQ(found.contentType, u"image/png"_s);
    EXPECT_EQ(found.contentLength, u"120"_s);
    // The probe asks with HEAD, so type and length are learned from the headers without fetching
    // the picture. The length is reported as text, just as the header carries it.
    EXPECT_EQ(standIn.requests().back().method, "HEAD");

    const ImageUrlProbe missing = run(images->testImageUrl(u"b.png"_s));
    EXPECT_FALSE(missing.success);
    EXPECT_EQ(missing.statusCode, 404);
    EXPECT_EQ(missing.error, u"HTTP 404"_s);

    // Plain HTTP to another host yields no address to try, so the error names the missing
    // candidates instead of an HTTP status.
    EXPECT_EQ(run(images->testImageUrl(u"http://cdn.zelmora.test/c.png"_s)).error, u"No image URL candidates"_s);
}

TEST_F(ImageDownloaderTest, ABookIdentifierThatCannotNameAPathIsRefused)
{
    // Making the downloader is enough to throw; no picture has to be requested first.
    EXPECT_THROW(downloader(u"../b1"_s), BookDocumentSecurityException);
}

// The production primary with a regional twin over HTTPS and plain HTTP: three addresses for each picture.
class ImageDownloaderWithRegionsTest : public ImageDownloaderTest {
protected:
    ImageDownloaderWithRegionsTest()
        : ImageDownloaderTest({u"cn.zelmora.test"_s})
    {
    }
};

TEST_F(ImageDownloaderWithRegionsTest, EachAddressIsTriedThreeTimesWithGrowingPauses)
{
    standIn.route("GET", u"/uploads/b1/images/a.png"_s, picture("busy", "text/plain", 500));
    const auto images = downloader();
    const qint64 start = clock.nowUtcMs();

    EXPECT_EQ(download(*images, u"a.png"_s), u"failed: HTTP 500: Internal Server Error"_s);

    std::vector<qint64> offsets;
    for (const qint64 time : requestTimes)
        offsets.push_back(time - start);
    // Each address is tried at 0, 1000 and 3000 ms from its own start, that is with pauses of 1
    // and 2 seconds. There is no pause after the third failure, so the next address starts at the
    // same moment: 3000 and 6000 each appear twice. Three addresses of three seconds end at 9000.
    EXPECT_EQ(offsets, (std::vector<qint64> {0, 1000, 3000, 3000, 4000, 6000, 6000, 7000, 9000}));
    EXPECT_EQ(entriesOf(imagesDir()), QStringList());
}

} // namespace
