/*
 * Checks which picture sources an article thumbnail lists, in which order it tries them, and when
 * it falls back to its placeholder. The fixture joins a real thumbnail cache and a real picture
 * loader to one scripted network, with temporary folders for stored copies and shipped pictures. A
 * test writes files or scripts answers, builds an element, and calls settle() before looking at
 * anything that depends on loading. The source list itself can be read straight after construction
 * or setArticle().
 */
#include "app/services/articles/article_thumbnail_cache_service.h"
#include "app/services/images/picture_source_loader.h"
#include "app/widgets/articles/article_thumbnail.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kBase = u"https://api.zelmora.test"_s;

// Encodes a small solid picture in memory as a real PNG, so that the loader can decode what the
// tests store or serve.
QByteArray pngOf(QColor colour)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The element over a cache and a picture loader of its own: a fake network, files in the test's folder.
class ArticleThumbnailElement : public testing::Test, public SessionStandIn {
protected:
    ArticleThumbnailElement()
        : SessionStandIn(settingsOf(kBase))
        , m_previousSettings(ApiSettings::current())
    {
        // The settings are global to the process. The previous ones were saved in the initializer
        // list, before this call replaces them, and the destructor puts them back.
        ApiSettings::install(settingsOf(kBase));
        const QString support = m_support.path();
        cache = std::make_unique<ArticleThumbnailCacheService>(
            ArticleThumbnailCacheService::Context {
                {api, region, deviceIds, clock}, &tokens, [support] { return support; }},
            chainOver(std::make_unique<SharedHttpClient>(network)));
        const QString assets = m_assets.path();
        // Maps a shipped picture's key to a file in the assets folder. An empty result means there
        // is no such file, which is the case for the guessed article pictures in these tests.
        loader = std::make_unique<PictureSourceLoader>(network, clock, [assets](const QString &key) {
            const QString file = assets + u'/' + key;
            return QFile::exists(file) ? file : QString();
        });
    }
    ~ArticleThumbnailElement() override { ApiSettings::install(m_previousSettings); }

    static ApiSettings settingsOf(const QString &base)
    {
        ApiSettings settings;
        settings.primaryBaseUrl = base;
        return settings;
    }

    // Must match the place and name under which the cache stores a copy: a test that writes here
    // plants a local copy, and one that reads here finds a download.
    QString copyPath(const QString &id) const { return m_support.path() + u"/article_thumbnails/"_s + id + u".img"_s; }

    QString writeFile(const QString &path, const QByteArray &bytes)
    {
        // The temporary folders start empty, so the parent folders have to exist before the file
        // can be opened for writing.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }
    QString assetPath(const QString &key) const { return m_assets.path() + u'/' + key; }

    // Runs what the element started (downloads, reads, decoding, timers due now) until nothing is left to run;
    // the clock does not move.
    void settle()
    {
        // One pass is not enough, because a finished download can start a file write, then a
        // decode, then a repaint. Each round waits for the worker threads, fires timers already
        // due and delivers the queued events, and the fixed count keeps the loop from hanging.
        for (int round = 0; round < 50; ++round) {
            QThreadPool::globalInstance()->waitForDone();
            clock.advance(std::chrono::microseconds(0));
            runPendingEvents();
        }
    }

    std::unique_ptr<ArticleThumbnail> element(ArticleModel article, QStringList urls)
    {
        // The element takes the label in as a descendant, which is how a test can find it again by
        // its object name.
        auto *placeholder = new QLabel(u"📰"_s);
        placeholder->setObjectName(u"placeholder"_s);
        auto thumbnail = std::make_unique<ArticleThumbnail>(std::move(article), std::move(urls), placeholder,
            ArticleThumbnail::Look {}, nullptr, cache.get(), loader.get());
        thumbnail->resize(160, 90);
        return thumbnail;
    }

    // Declared before the cache and the loader, so it is destroyed after them and outlives its
    // users.
    FakeHttpClient network;
    std::unique_ptr<ArticleThumbnailCacheService> cache;
    std::unique_ptr<PictureSourceLoader> loader;

private:
    QTemporaryDir m_support;
    QTemporaryDir m_assets;
    ApiSettings m_previousSettings;
};

TEST_F(ArticleThumbnailElement, ShowsTheLocalCopyThenShippedPicturesThenTheAddresses)
{
    // Planted before the element is built, so the copy is already there when the source list is
    // first made.
    const QString local = writeFile(copyPath(u"a1"_s), pngOf(Qt::red));
    const QString absolute = writeFile(assetPath(u"elsewhere/p.png"_s), pngOf(Qt::blue));
    // Covers one case each: a web address, a shipped picture, an existing absolute path, a blank
    // entry, a missing path and a repeat of the first address.
    const QStringList urls = {kBase + u"/uploads/a.jpg"_s, u"assets/offline/images/articles/x.png"_s, absolute, u" "_s,
        u"/no/such/file.png"_s, kBase + u"/uploads/a.jpg"_s};
    const auto thumbnail = element({.id = u"a1"_s, .title = u"t"_s}, urls);
    EXPECT_EQ(thumbnail->sources(),
        QStringList({u"file://"_s + local, u"assets/offline/images/articles/x.png"_s,
            u"assets/offline/images/articles/a1.jpg"_s, u"assets/offline/images/articles/a1.jpeg"_s,
            u"assets/offline/images/articles/a1.png"_s, u"assets/offline/images/articles/a1.webp"_s,
            kBase + u"/uploads/a.jpg"_s, u"file://"_s + absolute, u"/no/such/file.png"_s}));
    settle();
    EXPECT_EQ(thumbnail->image()->shownSource(), u"file://"_s + local);
    EXPECT_TRUE(network.requests().empty()); // no picture of its own to fetch, and the first source drew
}

TEST_F(ArticleThumbnailElement, ItsOwnDownloadPutsTheNewFileFirst)
{
    const ArticleModel article {.id = u"b"_s, .title = u"t"_s, .thumbnailUrl = u"/uploads/b.png"_s};
    network.answer("GET", kBase + u"/uploads/b.png"_s,
        FakeHttpAnswer::status(200, pngOf(Qt::green), {{"Content-Type", "image/png"}}));
    const auto thumbnail = element(article, article.getThumbnailUrlCandidates());
    // Nothing has been downloaded yet, so no stored copy can lead the list.
    EXPECT_FALSE(thumbnail->sources().front().startsWith(u"file://"_s));
    settle();
    ASSERT_EQ(thumbnail->sources().front(), u"file://"_s + copyPath(u"b"_s));
    EXPECT_EQ(thumbnail->image()->shownSource(), u"file://"_s + copyPath(u"b"_s));

    // The same version again starts nothing; a new picture of the article is fetched over the old copy.
    const size_t fetched = network.requests().size();
    thumbnail->setArticle(article, article.getThumbnailUrlCandidates());
    settle();
    EXPECT_EQ(network.requests().size(), fetched);
    ArticleModel updated = article;
    updated.thumbnailUrl = u"/uploads/b2.png"_s;
    // The address and the update time both change, so together they mark a new version; the test
    // does not tell which of the two would be enough.
    updated.updatedAt = u"2999-01-01T00:00:00Z"_s;
    network.answer("GET", kBase + u"/uploads/b2.png"_s,
        FakeHttpAnswer::status(200, pngOf(Qt::yellow), {{"Content-Type", "image/png"}}));
    thumbnail->setArticle(updated, updated.getThumbnailUrlCandidates());
    settle();
    // Exactly one more request: the new picture is fetched once, and drawing it from the stored
    // file needs no second download.
    EXPECT_EQ(network.requests().size(), fetched + 1);
}

TEST_F(ArticleThumbnailElement, AnotherArticleDropsThePreviousLocalCopy)
{
    writeFile(copyPath(u"a1"_s), pngOf(Qt::red));
    const auto thumbnail = element({.id = u"a1"_s, .title = u"t"_s}, {});
    ASSERT_EQ(thumbnail->sources().front(), u"file://"_s + copyPath(u"a1"_s));
    thumbnail->setArticle({.id = u"c2"_s, .title = u"t"_s}, {});
    for (const QString &source : thumbnail->sources())
        EXPECT_FALSE(source.startsWith(u"file://"_s)) << source.toStdString();
}

TEST_F(ArticleThumbnailElement, APlaceholderWhenThereIsNothingToTry)
{
    // An identifier of one space counts as blank: it yields no local copy and no guessed shipped
    // names, which leaves the list empty.
    const auto empty = element({.id = u" "_s, .title = u"t"_s}, {});
    EXPECT_TRUE(empty->sources().isEmpty());
    EXPECT_TRUE(empty->image()->showsPlaceholder());
    EXPECT_FALSE(empty->findChild<QLabel *>(u"placeholder"_s)->isHidden());

    // A blank identifier with addresses tries them, and shows the placeholder once they all fail.
    const auto failing = element({.id = u""_s, .title = u"t"_s}, {u"images/x.png"_s});
    EXPECT_EQ(failing->sources(), QStringList {u"images/x.png"_s});
    // The placeholder waits for the failure and is not shown while an address is still being
    // tried.
    EXPECT_FALSE(failing->image()->showsPlaceholder());
    settle();
    EXPECT_TRUE(failing->image()->showsPlaceholder());
    ASSERT_EQ(network.requests().size(), 1u);
    // The relative path is resolved against the installed base address, and no answer is scripted
    // for it, so the only source fails.
    EXPECT_EQ(network.requests().front().url.toString(), kBase + u"/images/x.png"_s);
}

} // namespace
