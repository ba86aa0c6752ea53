/*
 * Checks which sources a BookThumbnail tries and in what order, when it asks the cover cache, and
 * how its badge and download overlay change. Each test builds a thumbnail over a fake cover
 * source, a fake HTTP client and a loader that share one fake clock. settle() lets loading run at
 * the current instant, while advancing the clock ends a cache request, so a test can look at the
 * view before and after it. The source list is also tested directly through the static
 * buildSources(), which needs no widget.
 */
#include "app/services/books/book_cover_source.h"
#include "app/services/images/picture_source_loader.h"
#include "app/widgets/books/book_download_animation.h"
#include "app/widgets/books/book_thumbnail.h"
#include "app/widgets/images/resilient_network_image.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The cover cache: answers a stored path, and holds each cache request one second of the fake clock, as a
// download would.
class FakeCoverSource : public BookCoverSource {
public:
    // Only a reference to the clock is kept, so the clock must outlive this object and any request
    // still waiting on it.
    explicit FakeCoverSource(Clock &clock)
        : m_clock(clock)
    {
    }

    QCoro::Task<bool> cacheCoverForBook(BookModel book, bool) override
    {
        // Noted before the wait, so a test can count requests at once, without advancing the
        // clock.
        cached << book.id;
        // Keeps the request pending until a test moves the clock by a second, which leaves time to
        // rewrite the cover file in between.
        co_await m_clock.delay(std::chrono::seconds(1));
        co_return false;
    }
    QCoro::Task<std::optional<QString>> localCoverPathForBook(QString) override
    {
        const std::optional<QString> path = storedPath;
        co_return path;
    }
    QCoro::Task<HttpHeaders> coverRequestHeaders(QUrl url) override
    {
        HttpHeaders headers {{"Accept", "image/*,*/*;q=0.8"}};
        // The token goes out only over https and only to this exact host; a cover on
        // cdn.zelmora.test gets the Accept header alone.
        if (!token.isEmpty() && url.scheme() == u"https" && url.host() == u"api.zelmora.test")
            headers.set("Authorization", "Bearer " + token.toUtf8());
        co_return headers;
    }

    QStringList cached;
    std::optional<QString> storedPath;
    QString token;

private:
    // Not owned; the fixture declares its clock before the cover source, so the clock is destroyed
    // after it.
    Clock &m_clock;
};

void writePicture(const QString &path, QSize size, QColor color)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(color);
    ASSERT_TRUE(picture.save(path, "PNG"));
}

class BookThumbnailTest : public testing::Test {
protected:
    // Members are built in the order they are declared, so clock and network exist before the
    // cover source and loader take references to them.
    BookThumbnailTest()
        : covers(clock)
        , loader(network, clock, [](const QString &) { return QString(); }) // no packed covers
    {
    }
    // The covers' caching still waiting on the fake clock ends here, so no coroutine outlives the test.
    ~BookThumbnailTest() override
    {
        // Each step jumps to the next timer and the loop ends when none is left. The limit of 100
        // keeps a timer that always rearms itself from hanging the test. This runs in the
        // destructor's body because the members are still alive there.
        for (int step = 0; step < 100 && clock.advanceToNextTimer(); ++step) { }
    }

    // The size is the same for all tests, and the fixture's own cover source and loader are passed
    // in so that the thumbnail uses the fakes.
    std::unique_ptr<BookThumbnail> cover(BookModel book, BookThumbnailOptions options = {})
    {
        return std::make_unique<BookThumbnail>(
            std::move(book), QSize(100, 140), clock, options, nullptr, &covers, &loader);
    }

    // Lets workers, queued events and the moves after each frame run, without moving the clock.
    void settle()
    {
        for (int round = 0; round < 30; ++round) {
            QThreadPool::globalInstance()->waitForDone();
            clock.advance(std::chrono::microseconds(0));
            runPendingEvents();
        }
    }

    FakeClock clock;
    FakeHttpClient network;
    FakeCoverSource covers;
    PictureSourceLoader loader;
    QTemporaryDir folder;
};

TEST_F(BookThumbnailTest, ShowsTheLocalCoverFileFirstWithTheNetworkDown)
{
    // Any request would fail, so the picture seen below can only have come from the local file.
    network.answer("GET", u"/c.png"_s, FakeHttpAnswer::error(HttpError::Kind::Network));
    const QString path = folder.filePath(u"b1.png"_s);
    writePicture(path, {10, 14}, Qt::red);
    const auto thumbnail = cover(
        {.id = u"b1"_s, .title = u"Кітап"_s, .coverUrl = u"https://cdn.zelmora.test/c.png"_s, .localCoverPath = path});
    settle();
    EXPECT_EQ(thumbnail->image()->shownSource(), u"file://"_s + path);
    EXPECT_TRUE(network.requests().empty());
    EXPECT_EQ(covers.cached, QStringList {u"b1"_s}); // the cache is still asked to keep the file current
}

TEST_F(BookThumbnailTest, TriesEachPackedCandidateThenTheAddressesAndEndsOnThePlaceholder)
{
    const auto thumbnail = cover({.id = u"b1"_s,
                                     .title = u"Кітап"_s,
                                     .thumbnailUrl = u"https://cdn.zelmora.test/t.png"_s,
                                     .coverUrl = u"https://cdn.zelmora.test/t.png"_s},
        {.useBundledCovers = true});
    QStringList order;
    QObject::connect(
        thumbnail->image(), &ResilientNetworkImage::sourceTried, [&order](const QString &source) { order << source; });
    // Every candidate fails in turn, and each failure moves the image on to the next source, so
    // one call walks the whole list.
    settle();
    // The first source was tried in the constructor, before the spy.
    EXPECT_EQ(order,
        QStringList({u"assets/offline/images/books/b1.jpg"_s, u"assets/offline/images/books/b1.jpeg"_s,
            u"assets/offline/images/books/b1.webp"_s, u"https://cdn.zelmora.test/t.png"_s}));
    EXPECT_EQ(thumbnail->sources().first(), u"assets/offline/images/books/b1.png"_s);
    EXPECT_EQ(network.requests().size(), 1u); // the same address as thumbnail and cover is fetched once
    EXPECT_TRUE(thumbnail->image()->showsPlaceholder());
    // Long enough for the fake cache request of one second to end as well, so its completion is
    // also shown not to start another fetch.
    clock.advance(std::chrono::seconds(2));
    settle();
    EXPECT_EQ(network.requests().size(), 1u); // nothing more is scheduled after the last failure
}

TEST_F(BookThumbnailTest, PackedCoversNeedAValidIdentifier)
{
    // Packed paths are built from the identifier, and "../b1" would step out of the covers folder.
    // Such a book gets no packed candidates, and with no address either the list is empty.
    const QStringList sources = BookThumbnail::buildSources({.id = u"../b1"_s, .title = u"Кітап"_s}, {}, true);
    EXPECT_TRUE(sources.isEmpty());
}

TEST_F(BookThumbnailTest, AddressesCarryTheUpdateTimeOnce)
{
    // The update time is written as the query value v. It is appended after an existing x=1, it
    // replaces an existing v=3, and an update time of 0 leaves the address as it was. Equal
    // thumbnail and cover addresses collapse into one entry, and a packed path loses its leading
    // slash.
    const struct {
        const char *name;
        BookModel book;
        QStringList sources;
    } rows[] = {
        {"queryKept",
            {.id = u"b"_s,
                .title = u"Кітап"_s,
                .coverUrl = u"https://cdn.zelmora.test/c.png?x=1"_s,
                .updatedAt = 1700000000000},
            {u"https://cdn.zelmora.test/c.png?x=1&v=1700000000000"_s}},
        {"versionReplaced",
            {.id = u"b"_s,
                .title = u"Кітап"_s,
                .coverUrl = u"https://cdn.zelmora.test/c.png?v=3"_s,
                .updatedAt = 1700000000000},
            {u"https://cdn.zelmora.test/c.png?v=1700000000000"_s}},
        {"zeroLeavesAlone",
            {.id = u"b"_s, .title = u"Кітап"_s, .coverUrl = u"https://cdn.zelmora.test/c.png?v=3"_s, .updatedAt = 0},
            {u"https://cdn.zelmora.test/c.png?v=3"_s}},
        {"sameAddressOnce",
            {.id = u"b"_s,
                .title = u"Кітап"_s,
                .thumbnailUrl = u"https://cdn.zelmora.test/c.png"_s,
                .coverUrl = u"https://cdn.zelmora.test/c.png"_s},
            {u"https://cdn.zelmora.test/c.png"_s}},
        {"packedPathWithoutSlash", {.id = u"b"_s, .title = u"Кітап"_s, .coverUrl = u"/assets/covers/b.png"_s},
            {u"assets/covers/b.png"_s}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BookThumbnail::buildSources(row.book, {}, false), row.sources);
    }
    // A relative address is only tried in its absolute form.
    const BookModel relative {.id = u"b"_s, .title = u"Кітап"_s, .thumbnailUrl = u"uploads/b/cover.png"_s};
    const QStringList sources = BookThumbnail::buildSources(relative, {}, false);
    // Stops the test here if the list is empty, since front() needs at least one element.
    ASSERT_EQ(sources.size(), 1);
    EXPECT_TRUE(sources.front().startsWith(u"https://"_s));
    EXPECT_TRUE(sources.front().endsWith(u"/uploads/b/cover.png"_s));
}

TEST_F(BookThumbnailTest, ShowsACoverRewrittenInPlaceOnceTheCacheReportsIt)
{
    const QString path = folder.filePath(u"b1.png"_s);
    writePicture(path, {10, 14}, Qt::red);
    // The path the cache reports is the one already shown, so a changed path cannot be what makes
    // the view reload.
    covers.storedPath = path;
    const auto thumbnail = cover({.id = u"b1"_s, .title = u"Кітап"_s, .localCoverPath = path});
    settle();
    ASSERT_EQ(thumbnail->image()->shownPicture().pixelColor(0, 0), QColor(Qt::red));

    // The cache rewrites the file while its request runs; the view notices when the request ends.
    writePicture(path, {20, 28}, Qt::blue);
    // Time has not moved, so the cache request is still pending and the view keeps the red picture
    // although the file is already blue.
    settle();
    EXPECT_EQ(thumbnail->image()->shownPicture().pixelColor(0, 0), QColor(Qt::red));
    // Ends the one second request, after which the view reads the file again. The fake answers
    // false, so the reload does not depend on a true result.
    clock.advance(std::chrono::seconds(1));
    settle();
    EXPECT_EQ(thumbnail->image()->shownPicture().pixelColor(0, 0), QColor(Qt::blue));
}

TEST_F(BookThumbnailTest, SendsAuthorizationOnlyWhereTheCoverSourceAllowsIt)
{
    const BookModel book {
        .id = u"b1"_s, .title = u"Кітап"_s, .thumbnailUrl = u"https://api.zelmora.test/uploads/b1/cover.png"_s};
    {
        // The inner scope destroys this thumbnail before the token is set, so the first recorded
        // request belongs to it and the second to the next thumbnail.
        const auto withoutToken = cover(book);
        settle();
    }
    covers.token = u"secret"_s;
    const auto withToken = cover(book);
    settle();
    // Guards the two index accesses below.
    ASSERT_EQ(network.requests().size(), 2u);
    EXPECT_FALSE(network.requests()[0].headers.contains("Authorization"));
    EXPECT_EQ(network.requests()[1].headers.value("Authorization"), QByteArray("Bearer secret"));
}

TEST_F(BookThumbnailTest, AsksTheCoverCacheOncePerBookKey)
{
    const auto thumbnail = cover({.id = u"b1"_s, .title = u"Кітап"_s, .coverUrl = u"https://cdn.zelmora.test/c.png"_s});
    // Only the title differs, so the book counts as the same for the cache and no second request
    // is made.
    thumbnail->setBook({.id = u"b1"_s, .title = u"Жаңа атау"_s, .coverUrl = u"https://cdn.zelmora.test/c.png"_s});
    EXPECT_EQ(covers.cached.size(), 1);
    // A new update time does make a new key, so the cache is asked again for the same id.
    thumbnail->setBook(
        {.id = u"b1"_s, .title = u"Кітап"_s, .coverUrl = u"https://cdn.zelmora.test/c.png"_s, .updatedAt = 5});
    EXPECT_EQ(covers.cached.size(), 2);
}

TEST_F(BookThumbnailTest, BadgeAndOverlayFollowTheDownload)
{
    const auto thumbnail = cover({.id = u"b1"_s, .title = u"Кітап"_s}, {.showDownloadBadge = true});
    EXPECT_TRUE(thumbnail->showsBadge());
    // 0.999 must read as 99%: the percentage is cut down, not rounded, so 100% does not appear
    // before the download is complete.
    thumbnail->setDownloading(true, 0.999);
    EXPECT_FALSE(thumbnail->showsBadge());
    ASSERT_NE(thumbnail->overlayAnimation(), nullptr);
    EXPECT_EQ(BookDownloadAnimation::percentText(thumbnail->overlayAnimation()->progress()), u"99%"_s);
    // Ending the download removes the overlay altogether; its animation is not kept hidden.
    thumbnail->setDownloading(false, 1);
    EXPECT_EQ(thumbnail->overlayAnimation(), nullptr);
    // The badge option is on here too, so it is the downloaded flag that hides the badge.
    const auto downloaded
        = cover({.id = u"b2"_s, .title = u"Кітап"_s, .isDownloaded = true}, {.showDownloadBadge = true});
    EXPECT_FALSE(downloaded->showsBadge());
}

} // namespace
