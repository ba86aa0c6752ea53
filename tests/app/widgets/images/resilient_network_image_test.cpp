/*
 * Feeds lists of picture sources to the image widget and checks which one it ends up showing. The
 * fixture writes real and broken pictures into a temporary folder, which the loader reaches
 * through a key-to-file lambda, while web requests end in a fake client that records them. Loading
 * is asynchronous, so a test sets the sources, calls settle() and then looks at the result.
 */
#include "app/services/images/picture_source_loader.h"
#include "app/widgets/images/resilient_network_image.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class ResilientImage : public testing::Test {
protected:
    // The lambda reads m_assets when it is called, not when it is made; m_assets is declared after
    // loader and so is built later. A key without a file gives an empty path.
    ResilientImage()
        : loader(network, clock, [this](const QString &key) {
            const QString file = m_assets.filePath(key);
            return QFileInfo::exists(file) ? file : QString();
        })
    {
        QDir().mkpath(m_assets.filePath(u"assets/pictures"_s));
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        picture.save(m_assets.filePath(u"assets/pictures/good.png"_s), "PNG");
        // Writing WebP needs the image plug-in just as reading does; without it the WebP test has
        // no picture to show.
        picture.save(m_assets.filePath(u"assets/pictures/good.webp"_s), "WEBP");
        // This file exists but cannot be decoded, so it fails at a later step than missing.png,
        // which has no file at all.
        QFile broken(m_assets.filePath(u"assets/pictures/broken.png"_s));
        broken.open(QIODevice::WriteOnly);
        broken.write("not a picture at all");
    }

    // One source takes several hops: decoding on the thread pool, work due on the clock, then
    // queued events. A failed source starts the next one, so the hops are repeated. Twenty rounds
    // is a fixed bound, not a check that everything is idle.
    void settle()
    {
        for (int round = 0; round < 20; ++round) {
            QThreadPool::globalInstance()->waitForDone();
            clock.advance(std::chrono::microseconds(0));
            runPendingEvents();
        }
    }

    FakeClock clock;
    FakeHttpClient network;
    PictureSourceLoader loader;

private:
    QTemporaryDir m_assets;
};

TEST_F(ResilientImage, MovesOnToTheNextSourceAndEndsOnThePlaceholderOnce)
{
    ResilientNetworkImage image(loader);
    auto *placeholder = new QLabel(u"—"_s);
    image.setPlaceholder(placeholder);
    int failures = 0;
    image.setOnFailed([&failures] { ++failures; });
    EXPECT_TRUE(image.showsPlaceholder()); // nothing to try yet

    // Four entries become three: the leading slash of broken.png is dropped and the second
    // good.png is removed as a duplicate.
    image.setSources({u"assets/pictures/missing.png"_s, u"/assets/pictures/broken.png"_s, u"assets/pictures/good.png"_s,
        u"assets/pictures/good.png"_s});
    EXPECT_EQ(image.sources(),
        QStringList(
            {u"assets/pictures/missing.png"_s, u"assets/pictures/broken.png"_s, u"assets/pictures/good.png"_s}));
    settle();
    EXPECT_EQ(image.shownSource(), u"assets/pictures/good.png"_s);
    EXPECT_TRUE(placeholder->isHidden());

    // The same list after cleaning changes nothing; another list starts again at its first source.
    image.setSources(
        {u" assets/pictures/missing.png"_s, u"assets/pictures/broken.png"_s, u"assets/pictures/good.png"_s});
    // Read without settle(): a restart would have emptied the shown source already, as the next
    // list does.
    EXPECT_EQ(image.shownSource(), u"assets/pictures/good.png"_s);
    image.setSources({u"images/a.png"_s, u"data:image/png;base64,AAAA"_s});
    EXPECT_EQ(image.shownSource(), QString());
    settle();
    EXPECT_TRUE(image.showsPlaceholder());
    EXPECT_FALSE(placeholder->isHidden());
    // Two sources failed but the list counts as one failure. The counter runs from the start of
    // the test, so neither the empty beginning nor the first list added to it.
    EXPECT_EQ(failures, 1);
    ASSERT_EQ(network.requests().size(), 1u); // the relative path on the primary base; no data: fetch
    EXPECT_TRUE(network.requests().front().url.path() == u"/images/a.png"_s);

    // A real PNG encoded in memory shows that a data: source can succeed, so the earlier one
    // failed by its content and not its scheme.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage(2, 2, QImage::Format_RGB32).save(&buffer, "PNG");
    const QString inline_ = u"data:image/png;base64,"_s + QString::fromLatin1(png.toBase64());
    image.setSources({inline_});
    settle();
    EXPECT_EQ(image.shownSource(), inline_);
}

TEST_F(ResilientImage, ListsThatNameNothingShowThePlaceholderWithoutTellingOfAFailure)
{
    const QStringList lists[] = {{}, {u"null"_s, u"-"_s}};
    for (const QStringList &list : lists) {
        SCOPED_TRACE(list.join(u',').toStdString());
        ResilientNetworkImage image(loader);
        image.setPlaceholder(new QLabel(u"—"_s));
        int failures = 0;
        image.setOnFailed([&failures] { ++failures; });
        // Starts from a shown picture, so the placeholder has to come back and not merely stay.
        image.setSources({u"assets/pictures/good.png"_s});
        settle();
        image.setSources(list);
        settle();
        EXPECT_TRUE(image.showsPlaceholder());
        EXPECT_EQ(failures, 0);
        // "null" and "-" are not taken for relative paths, which would have been requested.
        EXPECT_TRUE(network.requests().empty());
    }
}

TEST_F(ResilientImage, DecodesAtTheGivenWidth)
{
    ResilientNetworkImage image(loader);
    // The file is 4 by 4, so a width of 2 halves the height as well.
    image.setDecodeWidth(2);
    image.setSources({u"assets/pictures/good.png"_s});
    settle();
    EXPECT_EQ(image.shownPicture().size(), QSize(2, 2));
}

TEST_F(ResilientImage, DrawsWebPPictures)
{
    // Qt reads WebP through its image-format plug-ins (installed by scripts/setup); server pictures often are WebP.
    ResilientNetworkImage image(loader);
    image.setSources({u"assets/pictures/good.webp"_s});
    settle();
    EXPECT_EQ(image.shownSource(), u"assets/pictures/good.webp"_s);
}

} // namespace
