// The bookshelf's hot paths. Ranking runs on every list the library streams (2,000 books, 36 recommended ids): its
// floor is the date sort alone. The category filter runs on every redraw. The export's stitch of a long shelf (12
// viewports of 480 x 700 at ratio 2): its floor is filling a picture of the same size.
#include "app/controllers/bookshelf/bookshelf_catalog.h"
#include "app/utils/raster/scroll_capture_stitch.h"

#include <QDateTime>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

constexpr int kBooks = 2000;
// Gives 50 books to each category.
constexpr int kCategories = 40;

QList<BookModel> shelfBooks()
{
    QList<BookModel> books;
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < kBooks; ++i) {
        BookModel book;
        book.id = QStringLiteral("book-%1").arg(i);
        book.title = QStringLiteral("Кітап %1").arg(i);
        book.categoryId = QStringLiteral("cat-%1").arg(i % kCategories);
        // 7919 and 2000 share no factor, so each book gets its own hour and the list starts out of
        // date order: book 1 lands on hour 1919, book 2 on hour 1838.
        book.createdAt = start.addSecs(qint64(i * 7919 % kBooks) * 3600).toString(Qt::ISODate);
        books.append(book);
    }
    return books;
}

QList<BookCategory> shelfCategories()
{
    QList<BookCategory> categories;
    // Names repeat after 20 categories while ids and displayOrder stay unique: cat-3 and cat-23
    // carry the same name.
    for (int i = 0; i < kCategories; ++i)
        categories.append(BookCategory {.id = QStringLiteral("cat-%1").arg(i),
            .name = QStringLiteral("Санат %1").arg(i % (kCategories / 2)),
            .displayOrder = i});
    return categories;
}

QStringList recommended()
{
    QStringList ids;
    // The largest product is 35 * 53 = 1855, so the 36 ids are distinct and all belong to books on
    // the shelf.
    for (int i = 0; i < 36; ++i)
        ids.append(QStringLiteral("book-%1").arg(i * 53 % kBooks));
    return ids;
}

void BM_RankShelf(benchmark::State &state)
{
    const QList<BookModel> books = shelfBooks();
    const QStringList ids = recommended();
    for (auto _ : state)
        benchmark::DoNotOptimize(bookshelfCatalog::rankBooks(books, ids, {}));
}
BENCHMARK(BM_RankShelf)->Unit(benchmark::kMillisecond);

void BM_RankShelfFloorDateSort(benchmark::State &state)
{
    const QList<BookModel> books = shelfBooks();
    for (auto _ : state) {
        // The sort works in place, so each iteration needs a fresh copy; otherwise later ones
        // would sort a list already in order. The copy is part of the measured floor.
        QList<BookModel> sorted = books;
        std::stable_sort(sorted.begin(), sorted.end(),
            [](const BookModel &a, const BookModel &b) { return a.createdDateMillis() > b.createdDateMillis(); });
        benchmark::DoNotOptimize(sorted);
    }
}
BENCHMARK(BM_RankShelfFloorDateSort)->Unit(benchmark::kMillisecond);

void BM_FilterShelfByCategory(benchmark::State &state)
{
    const QList<BookModel> books = shelfBooks();
    const QList<BookCategory> categories = shelfCategories();
    // The chosen category shares its name with cat-23, so the input includes a duplicate name for
    // the filter to deal with.
    for (auto _ : state)
        benchmark::DoNotOptimize(bookshelfCatalog::visibleBooks(books, categories, QStringLiteral("cat-3")));
}
BENCHMARK(BM_FilterShelfByCategory)->Unit(benchmark::kMicrosecond);

constexpr int kViewports = 12;
constexpr double kViewport = 700;
constexpr double kRatio = 2;

void BM_StitchLongShelf(benchmark::State &state)
{
    QList<ScrollCapture> captures;
    for (int i = 0; i < kViewports; ++i) {
        // Frames are in device pixels: 480 x 700 at ratio 2 gives 960 x 1400.
        QImage frame(int(480 * kRatio), int(kViewport * kRatio), QImage::Format_ARGB32_Premultiplied);
        // The red value peaks at 11 * 20 = 220, within QColor's limit of 255, and each frame has
        // its own colour.
        frame.fill(QColor(i * 20, 80, 120));
        // Offsets are in logical pixels, unlike the frame size: 0, 700, up to 7700. The frames
        // meet without overlap and end at 8400, the total height passed to the stitch.
        captures.append({i * kViewport, frame});
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(stitchScrollCaptures(captures, kViewports * kViewport, kRatio));
}
BENCHMARK(BM_StitchLongShelf)->Unit(benchmark::kMillisecond);

void BM_StitchFloorFill(benchmark::State &state)
{
    for (auto _ : state) {
        // The picture is 960 x 16,800 pixels at 4 bytes each, about 64.5 MB. It is allocated in
        // every iteration, so the floor includes allocation as well as the fill.
        QImage picture(int(480 * kRatio), int(kViewports * kViewport * kRatio), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        benchmark::DoNotOptimize(picture);
    }
}
BENCHMARK(BM_StitchFloorFill)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
