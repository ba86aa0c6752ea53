#include "gallery_bookshelf.h"

#include "app/controllers/bookshelf/bookshelf_backend.h"
#include "app/controllers/bookshelf/bookshelf_controller.h"
#include "app/platform/desktop/reduce_motion.h"
#include "app/platform/http/http_client.h"
#include "app/screens/bookshelf/bookshelf_screen.h"
#include "app/services/books/book_cover_source.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/images/picture_source_loader.h"
#include "app/utils/async/clock.h"
#include "app/widgets/bookshelf/bookshelf_cache_dialog.h"
#include "offline_media.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kShelfGalleryNowMs = 1735732800000; // 2025-01-01T12:00:00Z

// Short waits pass on the next turn, so a still picture shows the state they lead to; long ones (the downloads
// and refreshes held open) and periodic timers never fire.
class ShelfGalleryClock final : public Clock {
public:
    // The interface counts in microseconds, hence the factor; the product, about 1.7e15, fits
    // easily into 64 bits.
    qint64 nowUtcMicros() const override { return kShelfGalleryNowMs * 1000; }
    // Does not move, so a duration measured with it comes out as zero.
    qint64 steadyMicros() const override { return 0; }

protected:
    // The caller gets a control in any case. The limit is inclusive: a single wait of exactly 10
    // seconds fires, one of 10.001 seconds does not. For a wait that is not started the callback
    // is dropped and the control reports itself inactive, so whoever waits on it stays suspended.
    std::unique_ptr<ClockTimer::Control> startTimer(
        std::chrono::milliseconds interval, TimerKind kind, std::function<void()> onFire) override
    {
        auto control = std::make_unique<Control>();
        if (kind == TimerKind::SingleShot && interval <= std::chrono::seconds(10)) {
            control->timer.setSingleShot(true);
            // Connected without a context object, so the connection lives as long as the timer.
            // The timer belongs to the control; once that is destroyed, the callback can no longer
            // run.
            QObject::connect(&control->timer, &QTimer::timeout, std::move(onFire));
            // An interval of zero still fires from the event loop and not inside this call, so the
            // caller holds its control before the callback runs.
            control->timer.start(0);
        }
        return control;
    }

private:
    // Holds the timer by value, so destroying the control also stops a wait that is still running.
    struct Control final : ClockTimer::Control {
        QTimer timer;
        void cancel() override { timer.stop(); }
        bool isActive() const override { return timer.isActive(); }
    };
};

struct ShelfFixtures {
    QTemporaryDir folder;
    ShelfGalleryClock clock;
    offlineMedia::OfflineClient network;
    offlineMedia::FileCovers covers;
    std::unique_ptr<PictureSourceLoader> loader;

    ShelfFixtures()
    {
        // Inside the constructor this array hides the member of the same name. The ids become file
        // names and have to match those passed to book().
        const struct {
            const char *id;
            QColor top;
            QColor bottom;
            QString title;
        } covers[] = {
            {"abai", QColor(0x2F, 0x65, 0x4B), QColor(0x12, 0x30, 0x22), u"Абай жолы"_s},
            {"nomads", QColor(0x7A, 0x4B, 0xB0), QColor(0x2A, 0x1A, 0x4A), u"Көшпенділер"_s},
            {"blood", QColor(0xC0, 0x6A, 0x2B), QColor(0x5A, 0x2A, 0x10), u"Қан мен тер"_s},
            {"steppe", QColor(0x2B, 0x6C, 0xC0), QColor(0x10, 0x2A, 0x5A), u"Дала әуені"_s},
        };
        for (const auto &cover : covers)
            offlineMedia::cover(cover.top, cover.bottom, cover.title)
                .save(folder.filePath(QString::fromLatin1(cover.id) + u".png"_s), "PNG");
        loader = std::make_unique<PictureSourceLoader>(network, clock, [](const QString &) { return QString(); });
    }

    // Builds the cover path from the id alone and does not check the file, so an id missing from
    // the constructor's list gets a path with nothing behind it. The fields set here are the
    // common ones; progress and download state are added by the caller.
    BookModel book(const char *id, QString title, QString author, QString categoryId, int daysAgo) const
    {
        BookModel model;
        model.id = QString::fromLatin1(id);
        model.title = std::move(title);
        model.author = std::move(author);
        model.categoryId = std::move(categoryId);
        model.description = u"Қазақ даласы туралы шағын кітап: тарих, әуен және адамдар."_s;
        // Counts back from the fixed now, so dates are the same in each run: one day ago is
        // 2024-12-31T12:00:00Z. The cast makes the product 64 bits wide; as int it would overflow
        // from 25 days on.
        model.createdAt = QDateTime::fromMSecsSinceEpoch(kShelfGalleryNowMs - qint64(daysAgo) * 86'400'000, Qt::UTC)
                              .toString(Qt::ISODate);
        model.localCoverPath = folder.filePath(model.id + u".png"_s);
        return model;
    }
};

ShelfFixtures &shelfFixtures()
{
    static auto *made = new ShelfFixtures; // the covers stay while the gallery draws
    return *made;
}

BookCategory shelfCategory(QString id, QString name, qint64 order)
{
    BookCategory category;
    category.id = std::move(id);
    category.name = std::move(name);
    category.displayOrder = order;
    return category;
}

// The shelf's services over the fixtures: a snapshot, a job list, and downloads and refreshes held open.
class ShelfGalleryBackend final : public BookshelfBackend {
public:
    // Keeps a reference to the clock, which must outlive the backend; the one in ShelfFixtures
    // does.
    ShelfGalleryBackend(galleryBookshelf::State state, Clock &clock)
        : m_state(state)
        , m_clock(clock)
    {
    }

    QCoro::Task<> ensureInterestsLoaded() override { co_return; }
    QStringList localRecommendedBookIds(const QList<BookModel> &, const QList<BookCategory> &) override { return {}; }
    QCoro::Task<QStringList> fetchRecommendedBookIds(int) override { co_return QStringList(); }
    // Any state but Shelf gets an empty snapshot, so the empty looks differ through the later
    // answers of refreshPreview and isChinaIp.
    QCoro::Task<BookshelfSnapshotData> readBookshelfSnapshot() override
    {
        BookshelfSnapshotData data;
        if (m_state == galleryBookshelf::State::Shelf) {
            const ShelfFixtures &f = shelfFixtures();
            BookModel read = f.book("abai", u"Абай жолы"_s, u"Мұхтар Әуезов"_s, u"c1"_s, 1);
            // The one book here that is marked as downloaded; the stalled image job in watchJobs
            // carries its id.
            read.isDownloaded = true;
            read.readingProgress = 0.42;
            // screen() later takes the entry at index 1 of the controller's books for its running
            // download, so a change of order here can change which book that is. The category ids
            // must match those listed below; c1 is used by two books.
            data.books = {read, f.book("nomads", u"Көшпенділер"_s, u"Ілияс Есенберлин"_s, u"c2"_s, 2),
                f.book("blood", u"Қан мен тер"_s, QString(), u"c1"_s, 3),
                f.book("steppe", u"Дала әуені"_s, u"Жазушы Ақын"_s, u"c3"_s, 4)};
            data.categories = {shelfCategory(u"c1"_s, u"Әлем әдебиеті"_s, 1), shelfCategory(u"c2"_s, u"Тарих"_s, 2),
                shelfCategory(u"c3"_s, u"Поэзия"_s, 3)};
        }
        co_return data;
    }
    void saveBookshelfSnapshot(QList<BookModel>, QStringList) override { }
    // A new stream without events, as for the categories, so nothing replaces what the snapshot
    // delivered.
    std::shared_ptr<BookStream> watchBooks() override { return std::make_shared<BookStream>(); }
    std::shared_ptr<CategoryStream> watchCategories() override { return std::make_shared<CategoryStream>(); }
    // For the filled shelf the stream already holds one list with one job when it is returned: 9
    // of 24 images done, which is 37.5%. Other states get a stream without events.
    std::shared_ptr<JobStream> watchJobs() override
    {
        auto jobs = std::make_shared<JobStream>();
        if (m_state == galleryBookshelf::State::Shelf) {
            TransferJob job;
            job.id = u"book_images_abai"_s;
            job.type = u"book_images"_s;
            job.bookId = u"abai"_s;
            job.total = 24;
            job.completed = 9;
            job.status = u"stalled"_s;
            jobs->add({job});
        }
        return jobs;
    }
    QCoro::Task<> markStalledJobs() override { co_return; }
    QCoro::Task<> markJobStatus(QString, QString) override { co_return; }
    // OfflineEmpty gets its result at once, which lets the shelf leave its loading state. The
    // others wait for an hour, far above the clock's limit of 10 seconds, so the last line is not
    // reached while this clock is used.
    QCoro::Task<RefreshResult> refreshPreview(std::chrono::milliseconds) override
    {
        if (m_state == galleryBookshelf::State::OfflineEmpty)
            co_return RefreshResult {true, false, nullptr};
        // Held open: the shelf keeps what it shows.
        co_await m_clock.delay(std::chrono::hours(1));
        co_return RefreshResult::notAttempted();
    }
    // Unlike the preview, this answers at once in every state, with the result for a refresh that
    // was not tried.
    QCoro::Task<RefreshResult> refreshAll(std::chrono::milliseconds) override
    {
        co_return RefreshResult::notAttempted();
    }
    void cacheMissingCovers(QList<BookModel>, int) override { }
    QCoro::Task<int> warmCoverCache(QList<BookModel>, int) override { co_return 0; }
    QCoro::Task<> resetOfflineStorage() override { co_return; }
    QCoro::Task<> clearContentCache() override { co_return; }
    QCoro::Task<bool> reportError(QString, QString, ErrorReportOptions) override { co_return true; }
    QCoro::Task<bool> isChinaIp() override { co_return m_state == galleryBookshelf::State::SlowLoading; }
    QString baseUrl() const override { return u"https://api.zelmora.kz"_s; }
    QString readBaseUrl() const override { return baseUrl(); }
    QCoro::Task<std::optional<QString>> supportPath() override { co_return u"/gallery"_s; }
    // Reports 45% once, before the wait, so the picture has a bar with a visible share that then
    // stands still. The callback may be empty and is tested first. The wait is too long for the
    // gallery's clock to end, so the download does not complete.
    QCoro::Task<> downloadBook(QString, FractionCallback onProgress) override
    {
        if (onProgress)
            onProgress(0.45);
        co_await m_clock.delay(std::chrono::hours(1));
    }
    // Just this one id counts as a book without content; the others can be downloaded.
    QCoro::Task<bool> isBookNoContent(QString bookId) override { co_return bookId == u"blood"; }
    QCoro::Task<> updateBookLocalState(QString, bool, QString) override { co_return; }
    QCoro::Task<> deleteBookFolder(QString) override { co_return; }
    void toggleContentSave(QString, bool) override { }
    void trackBookOpen(BookModel) override { }
    QCoro::Task<std::optional<int>> storedPageCount(QString) override { co_return 240; }
    std::shared_ptr<ImageDownloader> makeImageDownloader(QString, QString) override { return nullptr; }
    QCoro::Task<> downloadImagesAfterContent(BookModel, QString, bool, BookImageJob::Hooks) override { co_return; }
    QCoro::Task<> retryBookImages(BookModel, QString, BookImageJob::Hooks) override { co_return; }
    QCoro::Task<std::optional<ImageCacheStats>> imageCacheStats() override { co_return std::nullopt; }
    QCoro::Task<> clearImageCache() override { co_return; }
    QCoro::Task<bool> ensureGalleryPermission() override { co_return true; }
    QCoro::Task<bool> savePng(QByteArray, QString) override { co_return false; }
    std::optional<QString> lastSaveError() const override { return std::nullopt; }
    QString saveSuccessMessage(const QString &message) const override { return message; }

private:
    // Fixed when the backend is made, so a different look needs a new screen with a new backend.
    galleryBookshelf::State m_state;
    Clock &m_clock;
};

// Each round first lets the pool finish and then handles events, including the zero timers of the
// gallery's clock, whose callbacks may start more work for the next round. The number of rounds is
// fixed because the waits held open would keep a test for idleness from ever succeeding.
void settleShelf()
{
    for (int round = 0; round < 30; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

} // namespace

namespace galleryBookshelf {

QWidget *screen(State state)
{
    ShelfFixtures &f = shelfFixtures();
    auto *shelf
        = new BookshelfScreen(BookshelfOpening {}, f.clock, std::make_shared<ShelfGalleryBackend>(state, f.clock));
    // Handed over before start(), so covers made from the first snapshot already have their
    // loader.
    shelf->setCoverServices({&f.covers, f.loader.get()});
    const bool reduced = ReduceMotion::isEnabled();
    ReduceMotion::setEnabled(true); // bars stand still in a picture
    shelf->start();
    settleShelf();
    if (state == State::Shelf) {
        // value() gives an empty book if the list is shorter than two, where an index would be out
        // of range. The copy stays valid if the controller changes its list during the download.
        BookModel downloading = shelf->controller().books().value(1);
        // Lifts the category filter before the download starts, so the chosen book is not hidden
        // by it.
        shelf->controller().selectCategory(std::nullopt);
        // Held open by the gallery's clock: the picture shows it running.
        GlobalErrorHandler::startGuarded(shelf->controller().downloadBook(downloading));
        // The download has been started but not awaited; these turns let its reported progress
        // reach the widgets.
        settleShelf();
    }
    // Restored after both rounds of settling, since bars and covers change during them.
    ReduceMotion::setEnabled(reduced);
    return shelf;
}

// Without stats the dialog receives an empty optional, the same answer that the backend's
// imageCacheStats gives.
QWidget *cacheDialog(bool withStats)
{
    std::optional<ImageCacheStats> stats;
    if (withStats)
        stats = ImageCacheStats {.totalSize = 52'428'800,
            .totalSizeMB = u"50.00"_s,
            .fileCount = 312,
            .maxSizeMB = u"200.00"_s,
            .usagePercentage = u"25.0"_s,
            .cacheDirectory = u"/image_cache"_s,
            .expirationDays = 7};
    auto *dialog = new BookshelfCacheDialog(stats);
    // Makes the dialog an ordinary widget that can be placed in the picture instead of a window of
    // its own.
    dialog->setWindowFlags(Qt::Widget);
    return dialog;
}

} // namespace galleryBookshelf
