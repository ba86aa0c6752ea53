/*
 * Checks how OfflineSnapshotService fills a fresh or existing installation from shipped assets,
 * and how it later reads and saves the bookshelf snapshot. Most tests write small seed files
 * through the harness, run bootstrapBookDataIfNeeded, then compare the key-value store, the
 * library and the files under the support folder. Two records decide what a later start does: a
 * flag that the library was seeded, and a list of books whose content was placed. The last test
 * runs the same path over the assets in the source tree.
 */
#include "app/services/books/home_discovery_selection.h"
#include "tests/app/services/offline_snapshots/offline_snapshot_test_harness.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using Service = OfflineSnapshotService;

namespace {

const QString kCover = u"assets/offline/images/books/"_s;

// The thumbnail and the cover share one asset path, for b1 the kCover folder plus "b1.png". The id
// goes into the path unchanged, which is what makes "../x" a useful bad example.
ordered_json shelfBook(const QString &id, const QString &categoryId = u"kazakh-classics"_s)
{
    return BookModel {.id = id,
        .title = u"Кітап "_s + id,
        .categoryId = categoryId,
        .thumbnailUrl = kCover + id + u".png"_s,
        .coverUrl = kCover + id + u".png"_s}
        .toJson();
}

ordered_json bookshelfAsset(ordered_json books)
{
    return ordered_json {{"schemaVersion", 3},
        {"categories",
            ordered_json::array({BookCategory {.id = u"kazakh-classics"_s, .name = u"Қазақ әдебиеті"_s}.toJson()})},
        {"books", std::move(books)}, {"recommendedBookIds", ordered_json::array({"b1"})}};
}

// The three seeds, with two good books and one whose identifier could leave the books folder.
void writeSeeds(const SnapshotHarness &h)
{
    h.writeAsset(Service::kBookshelfSnapshotAsset,
        bookshelfAsset(ordered_json::array({shelfBook(u"b1"_s), shelfBook(u"b2"_s), shelfBook(u"../x"_s)})));
    h.writeAsset(Service::kHomeSnapshotAsset, ordered_json {{"schemaVersion", 1}, {"articles", ordered_json::array()}});
    h.writeAsset(Service::kHomePreviewAsset, ordered_json {{"schemaVersion", 1}});
}

// Sorted so that comparisons do not depend on the order in which the library returns books.
QStringList sortedIds(const QList<BookModel> &books)
{
    QStringList ids;
    for (const BookModel &book : books)
        ids += book.id;
    ids.sort();
    return ids;
}

// Includes deleted and inactive books, so an empty result means the library holds none, not that a
// filter hid them.
QList<BookModel> everyBook(SnapshotHarness &h)
{
    return h.run(h.library.getBooks(BookQuery {.includeDeleted = true, .includeInactive = true}));
}

} // namespace

TEST(OfflineBookDataBootstrap, FirstRunSeedsTheKeysAndFillsAnEmptyLibraryOnce)
{
    SnapshotHarness h;
    // Assets have to be written before the service is asked to bootstrap, since that is when it
    // reads them.
    writeSeeds(h);
    // Start-up and the home page ask at about the same time: both wait for the one run.
    QCoro::Task<> first = h.service->bootstrapBookDataIfNeeded();
    QCoro::Task<> second = h.service->bootstrapBookDataIfNeeded();
    h.run(std::move(first));
    h.run(std::move(second));

    // The qualified name calls MemoryStore's own version directly, past whatever the harness's
    // store class declares under that name.
    for (const QString &key : {Service::kHomeSnapshotKey, Service::kHomePreviewKey, Service::kBookshelfSnapshotKey})
        EXPECT_TRUE(h.store->MemoryStore::getString(key)) << key.toStdString();
    EXPECT_EQ(h.store->MemoryStore::getBool(Service::kSeededFlagKey), true);
    EXPECT_EQ(sortedIds(everyBook(h)), (QStringList {u"b1"_s, u"b2"_s})); // "../x" never reaches the library
    EXPECT_EQ(h.run(h.library.getCategories()).size(), 1);

    // The count is taken after seeding; the library is then emptied while the store keeps its
    // flag. The second run must neither write to the store nor refill, so a user who cleared the
    // offline data does not get the books back.
    const int writes = h.store->writes;
    h.run(h.library.clearOfflineData());
    h.run(h.service->bootstrapBookDataIfNeeded());
    EXPECT_EQ(h.store->writes, writes);
    EXPECT_TRUE(everyBook(h).isEmpty());
}

TEST(OfflineBookDataBootstrap, AFilledLibraryGainsAssetCoversAndMissingBooks)
{
    SnapshotHarness h;
    writeSeeds(h);
    // b1 has only a network cover, which offline cannot be loaded, so it should be swapped for the
    // asset. b2 already has a cover on the device and should be left as it is.
    const BookModel network {.id = u"b1"_s, .title = u"Желідегі"_s, .thumbnailUrl = u"https://cdn.example/b1.png"_s};
    const BookModel local {.id = u"b2"_s, .title = u"Жергілікті"_s, .localCoverPath = u"/covers/b2.png"_s};
    h.run(h.library.upsertBooks({network, local}));
    // Together with the books this makes the library count as filled; without a category it would
    // be refilled, as the next test shows.
    h.run(h.library.upsertCategories({BookCategory {.id = u"c"_s, .name = u"Санат"_s}}));

    h.run(h.service->bootstrapBookDataIfNeeded());

    const QList<BookModel> books = everyBook(h);
    ASSERT_EQ(sortedIds(books), (QStringList {u"b1"_s, u"b2"_s}));
    for (const BookModel &book : books) {
        if (book.id == u"b1") {
            EXPECT_EQ(book.title, u"Желідегі"_s); // only the covers change
            EXPECT_EQ(book.thumbnailUrl, kCover + u"b1.png"_s);
            EXPECT_EQ(book.coverUrl, kCover + u"b1.png"_s);
        } else {
            EXPECT_EQ(book.localCoverPath, local.localCoverPath);
            // The snapshot does offer a cover for b2, so an unset thumbnail shows that the local
            // cover stopped it.
            EXPECT_FALSE(book.thumbnailUrl);
        }
    }
    EXPECT_EQ(h.run(h.library.getCategories()).size(), 1); // filled: the snapshot's categories are not added
    EXPECT_EQ(h.store->MemoryStore::getBool(Service::kSeededFlagKey), true);
}

TEST(OfflineBookDataBootstrap, ALibraryWithoutCategoriesIsRefilled)
{
    SnapshotHarness h;
    writeSeeds(h);
    // Books without a single category count as incomplete: the snapshot is added, and the user's
    // own book stays beside it.
    h.run(h.library.upsertBooks({BookModel {.id = u"own"_s, .title = u"Өзім"_s}}));
    h.run(h.service->bootstrapBookDataIfNeeded());
    EXPECT_EQ(sortedIds(everyBook(h)), (QStringList {u"b1"_s, u"b2"_s, u"own"_s}));
    EXPECT_EQ(h.run(h.library.getCategories()).size(), 1);
    EXPECT_EQ(h.store->MemoryStore::getBool(Service::kSeededFlagKey), true);
}

TEST(OfflineBookDataBootstrap, AnEmptySnapshotLeavesLibraryAndFlagAlone)
{
    SnapshotHarness h;
    h.writeAsset(Service::kBookshelfSnapshotAsset, ordered_json {{"schemaVersion", 1}});
    h.run(h.service->bootstrapBookDataIfNeeded());
    EXPECT_TRUE(everyBook(h).isEmpty());
    // The flag stays unset, so this run does not count as a seeding.
    EXPECT_FALSE(h.store->MemoryStore::getBool(Service::kSeededFlagKey));
}

TEST(OfflineBookDataBootstrap, AnEarlierRunsSnapshotIsNeverReplacedBySeeds)
{
    SnapshotHarness h;
    writeSeeds(h);
    // Set before the first start, so the seed for the same key has to give way to it.
    h.storeText(Service::kHomeSnapshotKey, u"{\"mine\":true}"_s);
    h.run(h.service->bootstrapBookDataIfNeeded());
    EXPECT_EQ(h.store->MemoryStore::getString(Service::kHomeSnapshotKey), u"{\"mine\":true}"_s);
    // The preview is seeded only beside a wholly missing full snapshot.
    EXPECT_FALSE(h.store->MemoryStore::getString(Service::kHomePreviewKey));
}

namespace {

const QByteArray kSeedContent = R"([{"type":"paragraph","index":0,"text":"Бірінші бап"}])";

// b1 ships its content and a picture; b2 ships none.
void writeSeedContent(const SnapshotHarness &h)
{
    h.writeAsset(Service::kSeedBooksFolder + u"b1/segments/book_segments.json"_s, kSeedContent);
    h.writeAsset(Service::kSeedBooksFolder + u"b1/images/picture.png"_s, QByteArray("png"));
}

// A missing file reads as an empty array, so comparing with expected content fails cleanly instead
// of needing a separate existence check.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(OfflineBookDataBootstrap, SeedContentIsPlacedAsAFinishedDownloadLeavesIt)
{
    // A first start, and a start of an installation whose library was filled before the seeds had content.
    for (const bool filledBefore : {false, true}) {
        SCOPED_TRACE(filledBefore ? "filled library" : "first start");
        SnapshotHarness h;
        writeSeeds(h);
        writeSeedContent(h);
        // Both a book and a category are needed, or the library would take the refill path instead
        // of the one for a filled library.
        if (filledBefore) {
            h.run(h.library.upsertBooks({BookModel {.id = u"b1"_s, .title = u"Кітап b1"_s}}));
            h.run(h.library.upsertCategories({BookCategory {.id = u"c"_s, .name = u"Санат"_s}}));
        }
        h.run(h.service->bootstrapBookDataIfNeeded());

        const QString book = h.support() + u"/books/b1"_s;
        const QString content = book + u"/segments/book_segments.json"_s;
        EXPECT_EQ(readFile(content), kSeedContent);
        EXPECT_EQ(readFile(book + u"/images/picture.png"_s), QByteArray("png"));
        // Nothing half-written is left beside the document.
        EXPECT_EQ(QDir(book + u"/segments"_s).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList {u"book_segments.json"_s});
        // b2 is in the snapshot but ships no content, so not even an empty folder may appear for
        // it.
        EXPECT_FALSE(QFileInfo::exists(h.support() + u"/books/b2"_s));
        const std::optional<BookModel> record = h.run(h.library.getBookById(u"b1"_s));
        ASSERT_TRUE(record);
        // The record, the path and the stored flag must agree with the file on disk; together they
        // are what marks the book as downloaded.
        EXPECT_TRUE(record->isDownloaded);
        EXPECT_EQ(record->localFilePath, content);
        EXPECT_EQ(h.store->MemoryStore::getBool(u"book_downloaded_b1"_s), true);
        // Remembers which seeds were dealt with, so that a later start can leave them alone.
        EXPECT_EQ(h.store->MemoryStore::getStringList(Service::kSeedBooksPlacedKey), QStringList {u"b1"_s});
    }
}

TEST(OfflineBookDataBootstrap, SeedContentNeverReplacesADownloadNorReturnsAfterADeletion)
{
    SnapshotHarness h;
    writeSeeds(h);
    writeSeedContent(h);
    const QString content = h.support() + u"/books/b1/segments/book_segments.json"_s;
    // QFile does not create missing folders, so the open below would fail without this.
    QDir().mkpath(QFileInfo(content).path());
    QFile downloaded(content);
    ASSERT_TRUE(downloaded.open(QIODevice::WriteOnly));
    // Differs from kSeedContent, so the check after the start shows which of the two copies is
    // there.
    downloaded.write("[]"); // the server's own copy
    downloaded.close();
    h.run(h.service->bootstrapBookDataIfNeeded());
    EXPECT_EQ(readFile(content), QByteArray("[]"));
    // b1 is remembered although its seed was not written. Without this entry, the start after the
    // deletion would find no file and place the seed.
    EXPECT_EQ(h.store->MemoryStore::getStringList(Service::kSeedBooksPlacedKey), QStringList {u"b1"_s});

    // The reader deletes the book from the shelf; the next start does not bring the seed back.
    ASSERT_TRUE(QDir(h.support() + u"/books/b1"_s).removeRecursively());
    // A new service object over the same assets plays the next start, so the outcome cannot rest
    // on something the first object kept in memory.
    const std::unique_ptr<Service> restarted = h.make(h.assetRoot());
    h.run(restarted->bootstrapBookDataIfNeeded());
    EXPECT_FALSE(QFileInfo::exists(content));
}

// Once a tap on a shipped book during the first start's placing opened the download page, which failed offline.
TEST(OfflineBookDataBootstrap, ABookOpenedWhileTheSeedsArePlacedWaitsForItsContent)
{
    SnapshotHarness h;
    writeSeeds(h);
    writeSeedContent(h);
    // The bootstrap has begun but is not waited for, which leaves it suspended partway while the
    // book is opened.
    QCoro::Task<> starting = h.service->bootstrapBookDataIfNeeded();
    const QString content = h.support() + u"/books/b1/segments/book_segments.json"_s;
    // If the file were already there, the wait below would have nothing to wait for and the test
    // would prove nothing.
    ASSERT_FALSE(QFileInfo::exists(content)) << "the placing must still be under way";
    h.run(h.service->awaitSeedPlacement(u"b1"_s));
    EXPECT_EQ(readFile(content), kSeedContent);
    // The record is checked right after the wait, before the bootstrap is run to its end: the wait
    // must cover the marking as well as the file.
    const std::optional<BookModel> record = h.run(h.library.getBookById(u"b1"_s));
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->isDownloaded);
    // Brings the pending task to its end while the harness it uses still exists.
    h.run(std::move(starting));
}

// Once a start whose recording failed left the content on disk and the book unmarked for good.
TEST(OfflineBookDataBootstrap, ContentPlacedByAStartThatFailedToRecordItIsMarkedAtTheNextStart)
{
    SnapshotHarness h;
    writeSeeds(h);
    writeSeedContent(h);
    // A filled library whose b1 is not marked as downloaded, as the failed start would have left
    // it.
    h.run(h.library.upsertBooks({BookModel {.id = u"b1"_s, .title = u"Кітап b1"_s}}));
    h.run(h.library.upsertCategories({BookCategory {.id = u"c"_s, .name = u"Санат"_s}}));
    // What the earlier start left: the seed's document in place, nothing recorded, the book not remembered.
    const QString content = h.support() + u"/books/b1/segments/book_segments.json"_s;
    QDir().mkpath(QFileInfo(content).path());
    QFile placed(content);
    ASSERT_TRUE(placed.open(QIODevice::WriteOnly));
    // The same bytes as the seed, unlike the "[]" of the earlier test.
    placed.write(kSeedContent);
    placed.close();
    h.run(h.service->bootstrapBookDataIfNeeded());
    const std::optional<BookModel> record = h.run(h.library.getBookById(u"b1"_s));
    ASSERT_TRUE(record);
    // Finding the document already in place must not skip the recording, or the book would stay
    // unmarked at each later start.
    EXPECT_TRUE(record->isDownloaded);
    EXPECT_EQ(record->localFilePath, content);
    EXPECT_EQ(h.store->MemoryStore::getBool(u"book_downloaded_b1"_s), true);
    EXPECT_EQ(h.store->MemoryStore::getStringList(Service::kSeedBooksPlacedKey), QStringList {u"b1"_s});
}

TEST(OfflineBookshelfSnapshot, ASaveReplacesOnlyTheGivenParts)
{
    SnapshotHarness h;
    writeSeeds(h);
    // Puts a real file behind the cover path that shelfBook gives b1.
    h.writeAsset(kCover + u"b1.png"_s, QByteArray("png"));
    // Only the recommended ids are given; categories and books stay unset, which means "keep" and
    // not "make empty". The ids are trimmed, repeats dropped and empty ones left out, so three
    // entries become the single "b9".
    h.run(h.service->saveBookshelfSnapshot({.recommendedBookIds = QStringList {u" b9 "_s, u"b9"_s, u""_s}}));
    const BookshelfSnapshotData saved = h.run(h.service->readBookshelfSnapshot());
    EXPECT_EQ(saved.recommendedBookIds, (QStringList {u"b9"_s}));
    EXPECT_EQ(saved.categories.size(), 1);
    EXPECT_EQ(saved.books.size(), 3); // kept as loaded from the asset
    const std::optional<ordered_json> stored = h.storedDocument(Service::kBookshelfSnapshotKey);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->at("schemaVersion"), 3);
    // An exact time can be expected only because the harness does not use the real clock.
    EXPECT_EQ(stored->at("generatedAt"), "2025-01-01T00:00:00.000Z");

    // Books are prepared: only those with an offline cover are kept.
    h.run(h.service->saveBookshelfSnapshot(
        {.books = QList<BookModel> {BookModel::fromJson(shelfBook(u"b1"_s)),
             BookModel {.id = u"net"_s, .title = u"Желі"_s, .thumbnailUrl = u"https://x/y.png"_s}}}));
    const BookshelfSnapshotData withBooks = h.run(h.service->readBookshelfSnapshot());
    ASSERT_EQ(withBooks.books.size(), 1);
    EXPECT_EQ(withBooks.books[0].id, u"b1"_s);
    // The second save gave books alone, so the ids from the first save must still be there.
    EXPECT_EQ(withBooks.recommendedBookIds, (QStringList {u"b9"_s}));
}

TEST(OfflineBookDataBootstrap, TheShippedSeedsFillAFreshLibrary)
{
    SnapshotHarness h;
    // Swaps the harness's service for one that reads the project's own asset folder, so this test
    // fails when the shipped seed files are broken or too thin.
    h.service = h.make(testPaths::source(u""_s));
    h.run(h.service->bootstrapBookDataIfNeeded());

    const QList<BookModel> books = h.run(h.library.getBooks());
    const QList<BookCategory> categories = h.run(h.library.getCategories());
    // Asks for at least three books per home page shelf, which guards against a seed edit that
    // leaves one nearly empty.
    for (const QString &shelf : HomeDiscoverySelection::shelfNames())
        EXPECT_GE(HomeDiscoverySelection::poolFor(shelf, books, categories).size(), 3) << shelf.toStdString();
    for (const BookModel &book : books)
        EXPECT_TRUE(book.thumbnailUrl && book.thumbnailUrl->startsWith(kCover)) << book.id.toStdString();

    const HomeSnapshotData home = h.run(h.service->readHomeSnapshot());
    EXPECT_GE(home.articles.size(), 10);
    EXPECT_FALSE(home.books.isEmpty());
    const HomeSnapshotData preview = h.run(h.service->readHomePreview());
    // The preview has to cover the same number of articles as the full snapshot, so the two seed
    // files must be changed together.
    EXPECT_EQ(preview.articles.size(), home.articles.size());
    // Stops the test before the first article is indexed below.
    ASSERT_FALSE(home.articles.isEmpty());
    EXPECT_TRUE(h.run(h.service->findHomeArticleById(home.articles[0].id)));
}
