// The bookshelf snapshot, the seeding of the snapshot keys from the assets, and the book-data bootstrap.
#include "app/services/books/book_local_db.h"
#include "app/services/books/book_service.h"
#include "app/services/offline_snapshots/offline_snapshot_service.h"
#include "app/services/offline_snapshots/seed_book_content.h"
#include "app/services/offline_snapshots/snapshot_rules.h"
#include "app/storage/prefs_store.h"
#include "app/storage/storage_paths.h"
#include "app/utils/books/book_id.h"
#include "app/utils/text/content_text.h"
#include "engine/thread_hand_off.h"

#include <QDebug>
#include <QFileInfo>
#include <QHash>

namespace {

// An address of this form counts as a cover that is available offline. None gives false.
bool startsWithAssets(const std::optional<QString> &url)
{
    return url && contentText::trimmed(*url).startsWith(u"assets/");
}

// Snapshot books reach the library only with an identifier that may name a book folder.
QList<BookModel> booksWithValidIds(const QList<BookModel> &books)
{
    QList<BookModel> valid;
    for (const BookModel &book : books) {
        if (isValidBookId(book.id))
            valid += book;
    }
    return valid;
}

} // namespace

// A missing document and an empty one look alike to callers: both give data without books or
// categories.
QCoro::Task<BookshelfSnapshotData> OfflineSnapshotService::readBookshelfSnapshot(bool preferBundledAsset)
{
    QCoro::Task<std::optional<ordered_json>> loading
        = loadSnapshotMap(kBookshelfSnapshotAsset, kBookshelfSnapshotKey, preferBundledAsset);
    const std::optional<ordered_json> document = co_await std::move(loading);
    if (!document)
        co_return BookshelfSnapshotData {};
    co_return SnapshotRules::parseBookshelfSnapshot(*document);
}

QCoro::Task<> OfflineSnapshotService::saveBookshelfSnapshot(BookshelfSnapshotUpdate update)
{
    // A save reads the document, edits it and writes it back, and the seeding writes the same key.
    // Both go through m_bookshelfWriteChain, and any new writer of the key belongs there too. The
    // lambda passes update by value, so the coroutine's own frame holds it once the lambda is
    // gone.
    QCoro::Task<> step = m_bookshelfWriteChain.run<void>(
        [this, update = std::move(update)]() { return runSaveBookshelfSnapshot(update); });
    co_await std::move(step);
}

// Edits the loaded document instead of building a new one, so parts that the update leaves out,
// and members this code does not know, keep their stored values. A standard exception is logged
// and goes no further, so awaiting a save does not tell the caller whether it succeeded.
QCoro::Task<> OfflineSnapshotService::runSaveBookshelfSnapshot(BookshelfSnapshotUpdate update)
{
    try {
        QCoro::Task<std::optional<ordered_json>> loading
            = loadSnapshotMap(kBookshelfSnapshotAsset, kBookshelfSnapshotKey);
        // When no document can be loaded, the save starts from an empty object.
        ordered_json document = (co_await std::move(loading)).value_or(ordered_json::object());
        if (!document.contains("schemaVersion"))
            document["schemaVersion"] = 1;
        document["generatedAt"] = nowIso();
        if (update.categories)
            document["categories"] = SnapshotRules::jsonList(*update.categories);
        // Comes after the categories, because the preparation reads them from the document: an
        // update with both prepares its books against the new categories.
        if (update.books) {
            const ordered_json *storedBooks = json::findAny(document, {"books"});
            QCoro::Task<QList<BookModel>> preparing = m_previewBooks.prepareBooksForPreview(
                SnapshotRules::parseCategories(json::findAny(document, {"categories"})),
                storedBooks ? *storedBooks : ordered_json(), *update.books);
            document["books"] = SnapshotRules::jsonList(co_await std::move(preparing));
        }
        if (update.recommendedBookIds)
            document["recommendedBookIds"]
                = SnapshotRules::stringList(SnapshotRules::dedupeStringList(*update.recommendedBookIds));
        // Constant and shared, so the worker can read it while encoding and the same object can
        // then serve as the cached document without a copy.
        auto shared = std::make_shared<const ordered_json>(std::move(document));
        QCoro::Task<QString> encoding = threadHandOff::run([shared] { return json::compactText(*shared); });
        const QString text = co_await encoding;
        QCoro::Task<PrefsStore> choosing = prefs();
        PrefsStore store = co_await std::move(choosing);
        QCoro::Task<bool> storing = store.setString(kBookshelfSnapshotKey, text);
        // A refusal is turned into an exception to skip the line below, so the cached pair is
        // replaced only by a text that the store accepted.
        if (!co_await std::move(storing))
            throw std::runtime_error("the store refused the bookshelf snapshot");
        m_bookshelfSnapshot = {text, shared};
    } catch (const std::exception &error) {
        qDebug().noquote() << "Offline bookshelf snapshot save failed: " + QString::fromUtf8(error.what());
    }
}

// The first call starts the bootstrap, a call during the run joins it, and a later call returns at
// once. A run that ended early on an error counts as finished too, because runBootstrapBookData
// handles its standard exceptions itself.
QCoro::Task<> OfflineSnapshotService::bootstrapBookDataIfNeeded()
{
    if (m_bootstrapStarted && !m_bootstrapRun.isRunning())
        co_return; // this run's bootstrap has finished
    m_bootstrapStarted = true;
    QCoro::Task<> joining = m_bootstrapRun.run([this]() { return runBootstrapBookData(); });
    co_await std::move(joining);
}

// Waits only while a bootstrap is running and the assets hold content for this book; it does not
// start a bootstrap of its own. The wait is for the whole run, not just for this one book.
QCoro::Task<> OfflineSnapshotService::awaitSeedPlacement(QString bookId)
{
    const QString id = contentText::trimmed(bookId);
    // The id is checked before the path is built, since it becomes a folder name in it.
    if (!m_bootstrapRun.isRunning() || !isValidBookId(id)
        || !QFileInfo(m_context.assets.filePath(kSeedBooksFolder + id + u'/' + seedBookContent::kContentDocument))
                .isFile())
        co_return;
    // Nothing suspends between the isRunning test and this call, so it meets the run that the test
    // saw.
    QCoro::Task<> joining = m_bootstrapRun.run([this]() { return runBootstrapBookData(); });
    co_await std::move(joining);
}

// Seeds the snapshot keys first, then looks at the library. One that already has both books and
// categories only gets missing preview media and seed content; any other is filled from the
// snapshot. A standard exception at any step ends the run with a log line and skips the steps
// after it.
QCoro::Task<> OfflineSnapshotService::runBootstrapBookData()
{
    try {
        QCoro::Task<PrefsStore> choosing = prefs();
        PrefsStore store = co_await std::move(choosing);
        QCoro::Task<> seeding = seedRuntimeSnapshotsIfMissing(store);
        co_await std::move(seeding);
        // Only spares a repeated write further down. Whether the library gets filled depends on
        // its contents, not on this flag.
        const bool seeded = store.getBool(kSeededFlagKey).value_or(false);
        // Passing true asks for the bundled document in preference to the stored one, which saves
        // may have changed since.
        QCoro::Task<BookshelfSnapshotData> reading = readBookshelfSnapshot(true);
        const BookshelfSnapshotData snapshot = co_await std::move(reading);
        // Deleted and inactive books are included so that the backfill does not take a removed
        // book for one the library lacks and add it again.
        QCoro::Task<QList<BookModel>> readingBooks
            = library().getBooks(BookQuery {.includeDeleted = true, .includeInactive = true});
        const QList<BookModel> libraryBooks = co_await std::move(readingBooks);
        QCoro::Task<QList<BookCategory>> readingCategories
            = library().getCategories(CategoryQuery {.includeDeleted = true});
        const QList<BookCategory> libraryCategories = co_await std::move(readingCategories);
        // The backfill may add books, but libraryBooks is not read again. A library that was empty
        // at the start therefore still takes the filling path below, which also brings in the
        // categories.
        QCoro::Task<> backfilling = backfillBundledPreviewMedia(libraryBooks, snapshot);
        co_await std::move(backfilling);
        if (!libraryBooks.isEmpty() && !libraryCategories.isEmpty()) {
            if (!seeded) {
                QCoro::Task<bool> flagging = store.setBool(kSeededFlagKey, true);
                co_await std::move(flagging);
            }
            QCoro::Task<> placing = placeSeedBookContent(store, snapshot.books);
            co_await std::move(placing);
            co_return;
        }
        // With nothing to seed the flag stays unset.
        if (snapshot.books.isEmpty() && snapshot.categories.isEmpty())
            co_return;
        const QList<BookModel> books = booksWithValidIds(snapshot.books);
        if (!snapshot.categories.isEmpty()) {
            QCoro::Task<> writing = library().upsertCategories(snapshot.categories);
            co_await std::move(writing);
        }
        if (!books.isEmpty()) {
            QCoro::Task<> writing = library().upsertBooks(books);
            co_await std::move(writing);
        }
        // Set only after both writes have returned; an exception in either leads to the catch and
        // leaves the flag unset.
        QCoro::Task<bool> flagging = store.setBool(kSeededFlagKey, true);
        co_await std::move(flagging);
        qDebug().noquote() << QStringLiteral("Offline snapshot seeded: books=%1, categories=%2")
                                  .arg(books.size())
                                  .arg(snapshot.categories.size());
        // Has to follow the book writes, because placing content also records it on the library's
        // entry for the book.
        QCoro::Task<> placing = placeSeedBookContent(store, books);
        co_await std::move(placing);
    } catch (const std::exception &error) {
        qDebug().noquote() << "Offline snapshot bootstrap skipped: " + QString::fromUtf8(error.what());
    }
}

// Each seeding uses the write chain that saves of the same snapshot use. Both are handed over
// before the first await, so the bookshelf does not have to wait for the home seeding to end.
QCoro::Task<> OfflineSnapshotService::seedRuntimeSnapshotsIfMissing(PrefsStore store)
{
    QCoro::Task<> home = m_homeWriteChain.run<void>([this, store]() { return seedHomeSnapshots(store); });
    QCoro::Task<> bookshelf = m_bookshelfWriteChain.run<void>([this, store]() { return seedBookshelfSnapshot(store); });
    co_await std::move(home);
    co_await std::move(bookshelf);
}

QCoro::Task<> OfflineSnapshotService::seedHomeSnapshots(PrefsStore store)
{
    // The preview is seeded only beside a wholly missing full snapshot: a preview of other content would mislead.
    if (!store.getString(kHomeSnapshotKey)) {
        QCoro::Task<> preview = seedRuntimeSnapshotIfMissing(kHomePreviewAsset, store, kHomePreviewKey);
        co_await std::move(preview);
    }
    // Must come after the preview step: once this key is written, the test above could no longer
    // tell that the full snapshot had been missing. A key that exists but is blank is filled here,
    // yet gets no preview, since the test above looks only for a missing key.
    QCoro::Task<> full = seedRuntimeSnapshotIfMissing(kHomeSnapshotAsset, store, kHomeSnapshotKey);
    co_await std::move(full);
}

QCoro::Task<> OfflineSnapshotService::seedBookshelfSnapshot(PrefsStore store)
{
    QCoro::Task<> seeding = seedRuntimeSnapshotIfMissing(kBookshelfSnapshotAsset, store, kBookshelfSnapshotKey);
    co_await std::move(seeding);
}

// Copies the asset's text into the key if the stored text is missing or blank; an empty asset
// changes nothing. Failures are logged here, so one failed seed does not stop the other seeds or
// the rest of the bootstrap.
QCoro::Task<> OfflineSnapshotService::seedRuntimeSnapshotIfMissing(QString asset, PrefsStore store, QString key)
{
    try {
        if (!contentText::isBlank(store.getString(key).value_or(QString())))
            co_return;
        const QString text = contentText::trimmed(QString::fromUtf8(m_context.assets.load(asset)));
        if (text.isEmpty())
            co_return;
        QCoro::Task<bool> storing = store.setString(key, text);
        if (!co_await std::move(storing))
            throw std::runtime_error("the store refused the seed");
        // The cached document predates the text just stored, so it is dropped. The home article
        // index is derived from the home document and has to go with it.
        if (key == kHomeSnapshotKey) {
            m_homeSnapshot = {};
            forgetHomeArticleIndex();
        } else if (key == kBookshelfSnapshotKey) {
            m_bookshelfSnapshot = {};
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << "Offline snapshot runtime seed failed (" + asset
                + "): " + QString::fromUtf8(error.what());
    }
}

// Collects two kinds of change and writes them in one go: snapshot books the library lacks, and
// library books without an offline cover whose snapshot entry has one in the assets. Both sides
// are matched by trimmed id.
QCoro::Task<> OfflineSnapshotService::backfillBundledPreviewMedia(
    QList<BookModel> libraryBooks, BookshelfSnapshotData snapshot)
{
    if (snapshot.books.isEmpty())
        co_return;
    QHash<QString, BookModel> byId;
    for (const BookModel &book : libraryBooks) {
        const QString id = contentText::trimmed(book.id);
        if (!id.isEmpty())
            byId.insert(id, book);
    }
    QList<BookModel> queued;
    for (const BookModel &entry : snapshot.books) {
        const QString id = contentText::trimmed(entry.id);
        if (!isValidBookId(id))
            continue;
        const auto found = byId.constFind(id);
        if (found == byId.constEnd()) {
            queued += entry;
            continue;
        }
        const BookModel &book = *found;
        const bool hasOfflineCover = (book.localCoverPath && !contentText::isBlank(*book.localCoverPath))
            || startsWithAssets(book.thumbnailUrl) || startsWithAssets(book.coverUrl);
        // A book that already has a cover offline is left alone, and so is one whose entry has no
        // assets address, since swapping one remote address for another would gain nothing
        // offline.
        if (hasOfflineCover || (!startsWithAssets(entry.thumbnailUrl) && !startsWithAssets(entry.coverUrl)))
            continue;
        const auto pick = [](const std::optional<QString> &snapshotUrl, const std::optional<QString> &own) {
            return snapshotUrl && !contentText::isBlank(*snapshotUrl) ? snapshotUrl : own;
        };
        // Starts from the library's book so that only the two cover addresses can change. An entry
        // with the thumbnail "assets/a.png" and a blank coverUrl replaces the thumbnail and leaves
        // the book's own coverUrl.
        BookModel updated = book;
        updated.thumbnailUrl = pick(entry.thumbnailUrl, book.thumbnailUrl);
        updated.coverUrl = pick(entry.coverUrl, book.coverUrl);
        queued += updated;
    }
    if (queued.isEmpty())
        co_return;
    QCoro::Task<> writing = library().upsertBooks(queued);
    co_await std::move(writing);
}

// Picks the books whose content is bundled and not yet listed under kSeedBooksPlacedKey, copies
// their folders on a worker thread, and then records the results one book at a time, so that a
// failure with one does not hold back the others.
QCoro::Task<> OfflineSnapshotService::placeSeedBookContent(PrefsStore store, QList<BookModel> seedBooks)
{
    QStringList placed = store.getStringList(kSeedBooksPlacedKey).value_or(QStringList());
    QStringList pending;
    for (const BookModel &book : seedBooks) {
        const QString id = contentText::trimmed(book.id);
        // The id test has to come before the path, because the id names a folder in the assets and
        // later in the books folder. The file test is last, so the disk is touched only for ids
        // that pass the others; an id listed twice is queued once.
        if (isValidBookId(id) && !placed.contains(id) && !pending.contains(id)
            && QFileInfo(m_context.assets.filePath(kSeedBooksFolder + id + u'/' + seedBookContent::kContentDocument))
                   .isFile())
            pending += id;
    }
    if (pending.isEmpty())
        co_return;
    // A supportPath set in the context replaces the platform's lookup. Without a support folder
    // nothing is copied or remembered, so the books remain pending.
    QCoro::Task<std::optional<QString>> locating
        = m_context.supportPath ? m_context.supportPath() : getSupportPathOrNull();
    const std::optional<QString> support = co_await std::move(locating);
    if (!support)
        co_return;
    const QString seedRoot = m_context.assets.filePath(kSeedBooksFolder.chopped(1)) + u'/'; // no empty key part
    const QString booksRoot = *support + QStringLiteral("/books/");
    using Outcome = QList<std::pair<QString, seedBookContent::Placement>>;
    // The job gets its own copies of the ids and paths and only touches files. The library and the
    // store are used after the await, outside the worker.
    QCoro::Task<Outcome> copying = threadHandOff::run([pending, seedRoot, booksRoot] {
        Outcome outcome;
        for (const QString &id : pending)
            outcome.append({id, seedBookContent::place(seedRoot + id, booksRoot + id)});
        return outcome;
    });
    const Outcome outcome = co_await std::move(copying);
    int count = 0;
    for (const auto &[id, placement] : outcome) {
        // Any other outcome stays out of the placed list, so the book is tried again at a later
        // start.
        if (placement != seedBookContent::Placement::Placed && placement != seedBookContent::Placement::AlreadyThere)
            continue;
        try {
            // Content found in place is recorded too when the library does not know it: an earlier start may have
            // written it and failed before it could record it.
            bool record = placement == seedBookContent::Placement::Placed;
            if (!record) {
                QCoro::Task<std::optional<BookModel>> reading = library().getBookById(id);
                const std::optional<BookModel> known = co_await std::move(reading);
                record = known && !known->isDownloaded;
            }
            if (record) {
                // What a finished download records: the library's local file and the device's downloaded mark.
                QCoro::Task<> recording = library().updateBookLocalState(id,
                    BookLocalState {.localFilePath = booksRoot + id + u'/' + seedBookContent::kContentDocument,
                        .isDownloaded = true});
                co_await std::move(recording);
                QCoro::Task<bool> marking = store.setBool(BookService::kDownloadedPrefix + id, true);
                co_await std::move(marking);
                ++count;
            }
            // Also reached without recording, when the library already marks the book as
            // downloaded or has no entry for it; count covers only the recorded ones.
            placed += id;
        } catch (const std::exception &error) {
            // Not remembered as placed: the next start records it again.
            qDebug().noquote() << "Offline seed book not recorded: " + id + u' ' + QString::fromUtf8(error.what());
        }
    }
    // Written once for the whole batch. If the run is interrupted before this, the ids are still
    // pending and the next start goes through the same checks again.
    QCoro::Task<bool> remembering = store.setStringList(kSeedBooksPlacedKey, placed);
    co_await std::move(remembering);
    qDebug().noquote() << QStringLiteral("Offline seed books placed: %1").arg(count);
}
