/*
 * Checks how pictures are fetched, decoded, remembered and kept on disk. A PictureSourceLoader
 * takes a request with a source, a width and headers, reads a file or asks the fake network, and
 * gives an image or none. Decoded pictures stay in memory within a budget, and keepOffline also
 * writes them to a folder that a later loader can read. The tests make their own PNGs, run loads
 * on a fake clock and count network requests to tell a remembered picture from a fetched one. The
 * last test follows a failed download into the global error handler.
 */
#include "app/services/error_reporting/error_reporting_service.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/images/picture_source_loader.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// PNG loses nothing, so a plain colour put in here can be compared exactly after decoding.
QByteArray pngOf(QSize size, QColor color)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

class PictureLoader : public testing::Test {
protected:
    std::optional<QImage> load(PictureSourceLoader &loader, PictureRequest request)
    {
        return runTask(clock, loader.load(std::move(request)));
    }

    // The loaders are locals of the tests and use this clock and network, so they are gone before
    // the fixture's members are.
    FakeClock clock;
    FakeHttpClient network;
    QTemporaryDir folder;
};

// Height follows the width: 400 x 600 asked at 100 gives 600 * 100 / 400 = 150. Width 0 means the
// picture's own size. The first two rows share an address, so the 100-wide copy must not be served
// for the full-size request.
TEST_F(PictureLoader, DecodesAtTheAskedWidthAndNeverEnlarges)
{
    PictureSourceLoader loader(network, clock);
    network.answer("GET", u"/big.png"_s, FakeHttpAnswer::status(200, pngOf({400, 600}, Qt::red)));
    const QString small = folder.filePath(u"small.png"_s);
    QFile file(small);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pngOf({40, 20}, Qt::blue));
    // Closing writes out what is buffered; the loader opens the file by its path and needs it
    // whole.
    file.close();

    const struct {
        const char *name;
        PictureRequest request;
        QSize size;
    } rows[] = {
        {"networkScaledDown", {u"https://cdn.zelmora.test/big.png"_s, 100}, {100, 150}},
        {"ownSizeWithoutWidth", {u"https://cdn.zelmora.test/big.png"_s, 0}, {400, 600}},
        {"smallFileKeepsItsSize", {u"file://"_s + small, 100}, {40, 20}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<QImage> image = load(loader, row.request);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), row.size);
    }
}

// The budget is 51200 bytes and two pictures would take 80000, so loading b has to push a out.
TEST_F(PictureLoader, KeepsDecodedPicturesWithinItsBudgetAndForgetsAnEvictedFile)
{
    // 100 x 100 RGB32 is 40000 bytes: a 50 kB budget holds one such picture.
    PictureSourceLoader loader(network, clock, {}, 50 * 1024);
    network.answer("GET", u"/a.png"_s, FakeHttpAnswer::status(200, pngOf({100, 100}, Qt::red)));
    network.answer("GET", u"/b.png"_s, FakeHttpAnswer::status(200, pngOf({100, 100}, Qt::green)));
    const PictureRequest a {u"https://cdn.zelmora.test/a.png"_s};
    const PictureRequest b {u"https://cdn.zelmora.test/b.png"_s};

    ASSERT_TRUE(load(loader, a));
    ASSERT_TRUE(load(loader, a));
    EXPECT_EQ(network.requests().size(), 1u); // the second came from memory
    ASSERT_TRUE(load(loader, b));
    EXPECT_FALSE(loader.cached(a)); // the older one made room
    EXPECT_TRUE(loader.cached(b));
    // The one picture held takes 40000 bytes, yet the figure is compared with 50: it counts
    // kilobytes, about 39 here, whatever the name says.
    EXPECT_LE(loader.cachedBytes(), 50);

    // A failed load is not remembered: the next try asks again.
    const PictureRequest missing {u"https://cdn.zelmora.test/missing.png"_s};
    // No answer is set for this path, so the fake network gives a 404.
    EXPECT_FALSE(load(loader, missing));
    EXPECT_FALSE(load(loader, missing));
    EXPECT_EQ(network.requests("GET", u"/missing.png"_s).size(), 2u);

    const QString path = folder.filePath(u"cover.png"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pngOf({4, 4}, Qt::red));
    file.close();
    const PictureRequest cover {u"file://"_s + path, 4};
    ASSERT_TRUE(load(loader, cover));
    // Writes another colour under the same path, so the pixel tells whether the picture came from
    // memory or from disk.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(pngOf({4, 4}, Qt::blue));
    file.close();
    EXPECT_EQ(load(loader, cover)->pixelColor(0, 0), QColor(Qt::red)); // still the remembered picture
    // Takes the source without a width and still drops the copy that was loaded at width 4.
    loader.evict(u"file://"_s + path);
    EXPECT_EQ(load(loader, cover)->pixelColor(0, 0), QColor(Qt::blue));
}

// A load must hold on to what it needs by itself, since its loader may be destroyed before it
// ends. The clock and network belong to the fixture and live on.
TEST_F(PictureLoader, ALoadOutlivingItsLoaderStillEndsWithThePicture)
{
    const QString path = folder.filePath(u"cover.png"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pngOf({30, 20}, Qt::red));
    file.close();
    auto loader = std::make_unique<PictureSourceLoader>(network, clock);
    // A QCoro task starts when it is called, so the load is already under way when the loader
    // goes.
    QCoro::Task<std::optional<QImage>> loading = loader->load(u"file://"_s + path);
    loader.reset(); // while the file is decoded on a worker
    const std::optional<QImage> image = runTask(clock, std::move(loading));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size(), QSize(30, 20));
}

// The caller's headers go out with Accept added, and they do not leak into the next request. No
// picture is set up, so the loads give nothing and only the requests are looked at.
TEST_F(PictureLoader, SendsTheGivenHeadersWithAnAcceptDefault)
{
    PictureSourceLoader loader(network, clock);
    load(loader, {u"https://cdn.zelmora.test/x.png"_s, 0, HttpHeaders {{"Authorization", "Bearer t"}}});
    load(loader, {u"https://cdn.zelmora.test/y.png"_s});
    ASSERT_EQ(network.requests().size(), 2u);
    EXPECT_EQ(network.requests()[0].headers.value("Authorization"), QByteArray("Bearer t"));
    EXPECT_EQ(network.requests()[0].headers.value("Accept"), QByteArray("image/*,*/*;q=0.8"));
    EXPECT_FALSE(network.requests()[1].headers.contains("Authorization"));
}

// The folder is passed by value, so the coroutine keeps its own copy. The lambdas that call this
// are not coroutines themselves and need not outlive the task they return.
QCoro::Task<QString> folderAnswer(QString folder)
{
    co_return folder;
}

// Fixed fault: the offline bundle's pictures were kept in memory only, so none served after a restart.
TEST_F(PictureLoader, APictureKeptOfflineServesANewLoaderWithoutTheNetwork)
{
    const QString source = u"https://cdn.zelmora.kz/home/a.png"_s;
    network.answer("GET", u"/home/a.png"_s, FakeHttpAnswer::status(200, pngOf({40, 20}, Qt::blue)));
    // Answers 200 with something that is no picture, so keeping it has to fail on the content and
    // not on the status.
    network.answer("GET", u"/home/not-a-picture.png"_s, FakeHttpAnswer::status(200, "<html></html>"));
    PictureSourceLoader first(network, clock);
    const QString kept = folder.path();
    first.setDiskFolder([kept] { return folderAnswer(kept); });
    EXPECT_TRUE(runTask(clock, first.keepOffline(source)));
    // diskName() turns a source into the file name used in the folder, which is how another loader
    // finds the picture again.
    EXPECT_TRUE(QFileInfo::exists(kept + u'/' + PictureSourceLoader::diskName(source)));
    EXPECT_FALSE(runTask(clock, first.keepOffline(u"https://cdn.zelmora.kz/home/not-a-picture.png"_s)));
    // A file source is refused: offline keeping is for pictures from the network.
    EXPECT_FALSE(runTask(clock, first.keepOffline(u"file:///etc/passwd"_s)));

    FakeHttpClient offline; // answers 404 to everything
    // This loader starts with an empty memory and shares only the folder with the first, so the
    // picture can come from nowhere but the disk.
    PictureSourceLoader next(offline, clock);
    next.setDiskFolder([kept] { return folderAnswer(kept); });
    const std::optional<QImage> image = load(next, {source});
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(40, 20));
    EXPECT_TRUE(offline.requests().empty());
}

// Fixed fault: a failed picture download never reached the error handler, which alone tells a missing picture
// (ignored) from a failing server (reported).
TEST(PictureLoaderFailures, AnHttpFailureReachesTheErrorHandlerWhichIgnoresOnlyAMissingPicture)
{
    // The test uses EXPECT throughout, because a failed ASSERT would return early and skip the
    // shutdown at the end.
    SessionStandIn session;
    FakeHttpClient reports;
    reports.answer("POST", u"https://api.zelmora.kz/api/AppErrorLog/submit"_s, FakeHttpAnswer::status(201));
    int failures = 0;
    // The handler is global and is given the failure counter, the clock and a wrapper around
    // reports, all locals of this test.
    GlobalErrorHandler::initialize(
        std::make_unique<ErrorReportingService>(ErrorReportingService::Context {session.api.primaryBaseUrl(),
                                                    session.clock, ErrorReportEnvironment::current()},
            std::make_unique<SharedHttpClient>(reports),
            std::make_unique<UserService>(session.userContext(), std::make_unique<FakeHttpClient>())),
        [&failures] { ++failures; }, &session.clock);
    // Kept apart from reports, so that picture requests and error reports are not counted
    // together.
    FakeHttpClient network;
    network.answer("GET", u"/missing.png"_s, FakeHttpAnswer::status(404));
    network.answer("GET", u"/broken.png"_s, FakeHttpAnswer::status(503));
    PictureSourceLoader loader(network, session.clock);
    EXPECT_FALSE(runTask(session.clock, loader.load(u"https://cdn.zelmora.kz/missing.png"_s)));
    EXPECT_EQ(failures, 0);
    EXPECT_FALSE(runTask(session.clock, loader.load(u"https://cdn.zelmora.kz/broken.png"_s)));
    EXPECT_EQ(failures, 1);
    // The report is sent by a detached task: let it end before the client it uses goes.
    for (int i = 0; i < 200; ++i) {
        // Moving by zero leaves the time as it is, and the events run next let the report take its
        // following step.
        session.clock.advance(std::chrono::microseconds(0));
        runPendingEvents();
    }
    // One report for two failed loads: the 503 was sent, the 404 was not.
    EXPECT_EQ(reports.requests("POST", u"https://api.zelmora.kz/api/AppErrorLog/submit"_s).size(), 1u);
    // Must come before the locals go, or the global handler would be left pointing at them.
    GlobalErrorHandler::shutdown();
}

} // namespace
