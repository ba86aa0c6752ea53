/*
 * Builds the book covers, the download waiting view and the in-book pictures from images painted
 * on first use and saved to a temporary folder. One shared BookFixtures object holds the files,
 * clock and loaders the widgets work with, and it stays alive for the whole run. Pictures arrive
 * asynchronously, so waitForPictures has to run before a page is drawn; bookImages already does
 * this for its own. Where motion would spoil a still picture, the global ReduceMotion switch is
 * turned on for a few steps and then put back.
 */
#include "gallery_books.h"

#include "app/platform/desktop/reduce_motion.h"
#include "app/platform/http/http_client.h"
#include "app/platform/system/system_clock.h"
#include "app/services/books/book_cover_source.h"
#include "app/services/downloads/book_image_files.h"
#include "app/services/images/picture_source_loader.h"
#include "app/widgets/books/book_download_waiting_view.h"
#include "app/widgets/books/book_image.h"
#include "app/widgets/books/book_thumbnail.h"
#include "offline_media.h"

#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A book's images folder with its pictures already in place.
class GalleryImageFiles final : public BookImageFiles {
public:
    explicit GalleryImageFiles(QString folder)
        : m_folder(std::move(folder))
    {
    }
    // Says yes to any source without looking at the disk, so a name given to a BookImage has to be
    // one of the files that BookFixtures saved under images.
    QCoro::Task<bool> isImageDownloaded(QString) override { co_return true; }
    QString getLocalImagePath(const QString &source) override { return m_folder + u'/' + source; }
    // Fetches nothing and hands back the same path as getLocalImagePath.
    QCoro::Task<QString> downloadImage(QString source) override
    {
        const QString path = getLocalImagePath(source);
        co_return path;
    }

private:
    QString m_folder;
};

// The hills are ellipses centred below the bottom edge, so just their tops are seen. For 1200 x
// 700 the first is centred at (360, 770) with a vertical radius of 350, which puts its top at y =
// 420. Since all measures are shares of the size, the scene fits any proportions.
QImage scenery(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x8E, 0xC5, 0xFC));
    sky.setColorAt(1, QColor(0xE0, 0xC3, 0xFC));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x3C, 0x8D, 0x4F));
    painter.drawEllipse(QPointF(size.width() * 0.3, size.height() * 1.1), size.width() * 0.6, size.height() * 0.5);
    painter.setBrush(QColor(0x2E, 0x6B, 0x3C));
    painter.drawEllipse(QPointF(size.width() * 0.8, size.height() * 1.15), size.width() * 0.5, size.height() * 0.45);
    return image;
}

// The loader works with the network and the clock, so both are declared before it. It and the
// image files are created at the end of the constructor, when the pictures are already on disk.
struct BookFixtures {
    QTemporaryDir folder;
    SystemClock clock;
    offlineMedia::OfflineClient network;
    offlineMedia::FileCovers covers;
    std::unique_ptr<PictureSourceLoader> loader;
    std::unique_ptr<GalleryImageFiles> images;

    BookFixtures()
    {
        // The file names saved here are written out again in covers() and bookImages(); a name
        // changed in one place has to be changed in the other.
        offlineMedia::cover(QColor(0x2F, 0x65, 0x4B), QColor(0x12, 0x30, 0x22), u"Абай жолы"_s)
            .save(folder.filePath(u"cover-abai.png"_s), "PNG");
        offlineMedia::cover(QColor(0x7A, 0x4B, 0xB0), QColor(0x2A, 0x1A, 0x4A), u"Көшпенділер"_s)
            .save(folder.filePath(u"cover-nomads.png"_s), "PNG");
        offlineMedia::cover(QColor(0xC0, 0x6A, 0x2B), QColor(0x5A, 0x2A, 0x10), u"Қан мен тер"_s)
            .save(folder.filePath(u"cover-blood.png"_s), "PNG");
        // Saving an image does not create folders, so this one has to exist before the two
        // pictures below are written.
        QDir().mkpath(folder.filePath(u"images"_s));
        scenery({1200, 700}).save(folder.filePath(u"images/steppe.png"_s), "PNG");
        scenery({300, 300}).save(folder.filePath(u"images/square.png"_s), "PNG");
        loader = std::make_unique<PictureSourceLoader>(network, clock, [](const QString &) { return QString(); });
        images = std::make_unique<GalleryImageFiles>(folder.filePath(u"images"_s));
    }
};

// The first call paints and saves the pictures; later calls return the same object, so references
// to its members stay valid.
BookFixtures &bookFixtures()
{
    static auto *made = new BookFixtures; // the pictures stay while the gallery draws
    return *made;
}

} // namespace

namespace galleryBooks {

// Caption i goes under cover i, and placing it makes it a child of the grid. With fewer captions
// than covers the remaining cells stay empty; captions beyond the last cover are not placed and
// remain with the caller.
QWidget *covers(const QList<QWidget *> &captions)
{
    BookFixtures &f = bookFixtures();
    auto *grid = new QWidget;
    auto *layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(16);
    layout->setVerticalSpacing(8);
    // The thumbnails start without a parent and get one when the layout takes them. They are given
    // addresses inside the fixtures, which is sound because those outlive the widgets.
    const auto make = [&f](BookModel book, BookThumbnailOptions options) {
        return new BookThumbnail(
            std::move(book), QSize(100, 140), f.clock, options, nullptr, &f.covers, f.loader.get());
    };
    // The order counts: columns follow it, and the last entry is the one that gets the download
    // overlay further down.
    QList<BookThumbnail *> thumbnails {
        make({.id = u"abai"_s,
                 .title = u"Абай жолы"_s,
                 .localCoverPath = f.folder.filePath(u"cover-abai.png"_s),
                 .isDownloaded = true},
            {}),
        make({.id = u"no-cover"_s, .title = u"Мұқабасыз"_s}, {}),
        make({.id = u"nomads"_s, .title = u"Көшпенділер"_s, .localCoverPath = f.folder.filePath(u"cover-nomads.png"_s)},
            {.showDownloadBadge = true}),
        make({.id = u"blood"_s, .title = u"Қан мен тер"_s, .localCoverPath = f.folder.filePath(u"cover-blood.png"_s)},
            {.showDownloadBadge = true}),
    };
    // The overlay stands still in a picture.
    const bool reduced = ReduceMotion::isEnabled();
    ReduceMotion::setEnabled(true);
    // Just short of complete: rounding would make it 100%, while the expected text is 99%, so the
    // picture shows that the percentage is cut down.
    thumbnails.back()->setDownloading(true, 0.999);
    // Restores the value found before, not simply false, since the switch is global and may
    // already have been on.
    ReduceMotion::setEnabled(reduced);
    for (int column = 0; column < thumbnails.size(); ++column) {
        layout->addWidget(thumbnails.at(column), 0, column, Qt::AlignHCenter);
        if (column < captions.size())
            layout->addWidget(captions.at(column), 1, column, Qt::AlignTop | Qt::AlignHCenter);
    }
    return grid;
}

// Each case fills in just what its state needs, and the other inputs keep their defaults. The
// login callback and the error text, for example, are set for the session error alone.
QWidget *waitingView(Waiting state)
{
    BookFixtures &f = bookFixtures();
    auto *view = new BookDownloadWaitingView(f.clock);
    BookDownloadWaitingInputs inputs;
    inputs.title = u"Абай жолы"_s;
    inputs.onClose = [] {};
    inputs.onRetry = [] {};
    switch (state) {
    case Waiting::Indeterminate:
        inputs.status = u"Кітап түсірілуде..."_s;
        inputs.speedText = u"Есептелуде..."_s;
        inputs.isIndeterminate = true;
        break;
    case Waiting::Progress:
        inputs.status = u"Кітап түсірілуде..."_s;
        // Agrees with the byte text below: 2.35 of 5.00 MB is 0.47. The texts are fixed, so they
        // have to be changed together with it.
        inputs.progress = 0.47;
        inputs.speedText = u"256 KB/с"_s;
        inputs.bytesText = u"2.35 MB / 5.00 MB"_s;
        break;
    case Waiting::SessionError:
        inputs.status = u"Қате пайда болды"_s;
        inputs.progress = 0.12;
        inputs.speedText = u"Есептелуде..."_s;
        inputs.errorText = u"Сессия аяқталды. Аккаунтқа қайта кіріңіз."_s;
        inputs.onLogin = [] {};
        break;
    }
    // The bar and hero show the progress at once in a still picture; the motion then starts from its beginning.
    const bool reduced = ReduceMotion::isEnabled();
    ReduceMotion::setEnabled(true);
    view->setInputs(inputs);
    ReduceMotion::setEnabled(reduced);
    // Brings no new values; the view gets the same inputs once more under the restored motion
    // setting.
    view->setInputs(inputs);
    return view;
}

QWidget *bookImages()
{
    BookFixtures &f = bookFixtures();
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const bool reduced = ReduceMotion::isEnabled();
    ReduceMotion::setEnabled(true); // no fade in a still picture
    // At 1200 x 700 the picture is limited by the width: 380 across gives a height of about 222,
    // below the maximum of 320.
    layout->addWidget(new BookImage(
        u"steppe.png"_s, *f.images, {.maxWidth = 380, .maxHeight = 320}, true, f.clock, nullptr, f.loader.get()));
    // A square source in a box twice as wide as high, so the picture shows how differing
    // proportions are handled.
    layout->addWidget(new BookImage(u"square.png"_s, *f.images, {.maxWidth = 380, .width = 240, .height = 120}, true,
        f.clock, nullptr, f.loader.get()));
    // Has to come before motion is restored: the pictures arrive during this wait, and one that
    // came later could fade in.
    waitForPictures();
    ReduceMotion::setEnabled(reduced);
    return column;
}

// Worker threads and the event loop take turns, because a result from the pool is handled on this
// thread and may start further work there. Thirty rounds are a fixed limit, not a test that all is
// loaded, so a longer chain of steps would need more. It belongs on the GUI thread, whose events
// it handles.
void waitForPictures()
{
    for (int round = 0; round < 30; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

} // namespace galleryBooks
