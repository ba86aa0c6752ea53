#include "gallery_articles.h"

#include "app/platform/http_client.h"
#include "app/platform/system_clock.h"
#include "app/services/articles/article_thumbnail_cache_service.h"
#include "app/services/images/picture_source_loader.h"
#include "app/widgets/articles/article_action_bar.h"
#include "app/widgets/articles/article_share_sheet.h"
#include "app/widgets/articles/article_thumbnail.h"
#include "app/widgets/articles/article_thumbnail_placeholder.h"
#include "offline_media.h"

#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>

using namespace Qt::StringLiterals;

namespace {

// A landscape-like picture: a sky, a sun and two hills, in the given colours.
QImage fixturePicture(QColor sky, QColor hill)
{
    QImage image(320, 180, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, 180);
    gradient.setColorAt(0, sky.lighter(130));
    gradient.setColorAt(1, sky);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFF, 0xD5, 0x4F));
    painter.drawEllipse(QPointF(235, 55), 26, 26);
    painter.setBrush(hill.lighter(120));
    painter.drawEllipse(QPointF(70, 210), 170, 90);
    painter.setBrush(hill);
    painter.drawEllipse(QPointF(260, 220), 190, 95);
    return image;
}

struct Fixtures {
    QTemporaryDir support;
    QTemporaryDir assets;
    SystemClock clock;
    offlineMedia::OfflineClient network;
    std::unique_ptr<ArticleThumbnailCacheService> cache;
    std::unique_ptr<PictureSourceLoader> loader;

    Fixtures()
    {
        QDir().mkpath(support.filePath(u"article_thumbnails"_s));
        fixturePicture(QColor(0x4A, 0x90, 0xD9), QColor(0x3C, 0x8D, 0x4F))
            .save(support.filePath(u"article_thumbnails/gallery-cached.img"_s), "PNG");
        QDir().mkpath(assets.filePath(u"assets/offline/images/articles"_s));
        fixturePicture(QColor(0xE0, 0x8E, 0x5A), QColor(0x8E, 0x5A, 0x3C))
            .save(assets.filePath(u"assets/offline/images/articles/gallery-shipped.png"_s), "PNG");
        const QString supportPath = support.path();
        cache = std::make_unique<ArticleThumbnailCacheService>(
            ArticleThumbnailCacheService::Context {
                RoutingHttpClient::Context::process(), nullptr, nullptr, [supportPath] { return supportPath; }},
            std::make_unique<offlineMedia::OfflineClient>());
        const QString assetPath = assets.path();
        loader = std::make_unique<PictureSourceLoader>(network, clock, [assetPath](const QString &key) {
            const QString file = assetPath + u'/' + key;
            return QFileInfo::exists(file) ? file : QString();
        });
    }
};

Fixtures &fixtures()
{
    static auto *made = new Fixtures; // the pictures stay while the gallery draws
    return *made;
}

} // namespace

namespace galleryArticles {

QWidget *thumbnails(const QList<QWidget *> &captions)
{
    Fixtures &f = fixtures();
    const ArticleModel articles[] = {
        {.id = u"gallery-cached"_s, .title = u"Абай жолы"_s},
        {.id = u"gallery-shipped"_s, .title = u"Дала әуендері"_s},
        {.id = u""_s, .title = u"Суретсіз мақала"_s},
    };
    auto *grid = new QWidget;
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(16);
    layout->setVerticalSpacing(8);
    int column = 0;
    for (const ArticleModel &article : articles) {
        auto *thumbnail = new ArticleThumbnail(article, article.getThumbnailUrlCandidates(),
            new ArticleThumbnailPlaceholder, {}, nullptr, f.cache.get(), f.loader.get());
        thumbnail->setFixedSize(136, 77);
        layout->addWidget(thumbnail, 0, column);
        if (column < captions.size())
            layout->addWidget(captions.at(column), 1, column, Qt::AlignTop);
        ++column;
    }
    return grid;
}

QWidget *actionBar(int percent, bool liked, bool saved, bool exporting)
{
    auto *bar = new ArticleActionBar;
    bar->setActionStateLoaded(true);
    bar->setPercent(percent);
    bar->setLiked(liked);
    bar->setSaved(saved);
    bar->setExporting(exporting);
    return bar;
}

void openShareSheet(QWidget *host)
{
    ArticleShareSheet::open(host);
}

void waitForPictures()
{
    // The pictures are read and decoded on workers, and a failed source gives way to the next one a turn later.
    for (int round = 0; round < 20; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

} // namespace galleryArticles
