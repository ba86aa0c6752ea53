/*
 * Tests the list of books a reader can continue, from recording progress through storage to the
 * list that load returns. ReadingShelf plays the library and the device: load asks it for book
 * records and for whether content is present, and combines the answers with the entries stored for
 * one owner. Tests that are not about migration set the owner's migrated flag first, since the
 * first load otherwise builds entries from older progress keys. Time comes from a fake clock,
 * which also keeps loads running long enough to overlap.
 */
#include "app/services/progress/book_continue_reading_service.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/scripted_kv_store.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The library and the device as the service sees them: books in the database, content on the device.
struct ReadingShelf {
    // The service is declared last because it is built from the store and the clock. Its callbacks
    // hold the address of this shelf, so a shelf must stay where it was created.
    FakeClock clock;
    std::shared_ptr<ScriptedKvStore> store = std::make_shared<ScriptedKvStore>();
    QList<BookModel> library;
    QSet<QString> onDevice;
    int libraryReads = 0;
    std::chrono::milliseconds libraryTakes = 0ms;
    BookContinueReadingService service {store, clock, [this] { return readLibrary(this); },
        [this](QString bookId) { return hasContent(this, std::move(bookId)); }};

    // Being static, the coroutine keeps the shelf pointer in its own frame and does not depend on
    // the lambda that started it.
    static QCoro::Task<QList<BookModel>> readLibrary(ReadingShelf *shelf)
    {
        // The count rises before the delay, so it tells how many reads were started. The books are
        // copied after the delay, as they are at that moment.
        ++shelf->libraryReads;
        co_await shelf->clock.delay(shelf->libraryTakes);
        co_return QList<BookModel>(shelf->library);
    }
    static QCoro::Task<bool> hasContent(ReadingShelf *shelf, QString bookId)
    {
        co_return shelf->onDevice.contains(bookId);
    }

    void markMigrated(const QString &owner)
    {
        // The flag has its own key beside the owner's list. Once it is true, load no longer looks
        // for books read before.
        runTask(clock, store->setBool(u"book.continue_reading.v1..migrated."_s + owner, true));
    }
    void storeList(const QString &owner, const QStringList &texts)
    {
        runTask(clock, store->setStringList(u"book.continue_reading.v1."_s + owner, texts));
    }
    QStringList storedList(const QString &owner) const
    {
        return store->getStringList(u"book.continue_reading.v1."_s + owner).value_or(QStringList {});
    }
    QList<BookContinueReadingEntry> load(const QString &owner) { return runTask(clock, service.load(owner)); }
};

BookModel book(const QString &id, const QString &title = {}, std::optional<QString> lastReadDate = std::nullopt)
{
    return BookModel {.id = id, .title = title.isEmpty() ? id : title, .lastReadDate = std::move(lastReadDate)};
}

// Builds the text form in which one entry is stored, so a test can place entries with any progress
// and date without going through record.
QString entryText(const BookModel &book, double progress, const QString &lastReadAt)
{
    ordered_json entry = ordered_json::object();
    entry["book"] = book.toJson();
    entry["progress"] = progress;
    entry["lastReadAt"] = lastReadAt;
    return json::compactText(entry);
}

QStringList idsOf(const QList<BookContinueReadingEntry> &entries)
{
    QStringList ids;
    for (const BookContinueReadingEntry &entry : entries)
        ids.append(entry.book.id);
    return ids;
}

// QCoro tasks start when they are called, so a load is already under way before it is awaited. The
// order of calls here is the scenario itself: awaiting a task earlier would end its run and leave
// nothing to join or overtake.
QCoro::Task<QList<QStringList>> loadsWithARecordBetween(ReadingShelf *shelf)
{
    // Two loads together share one run.
    QCoro::Task<QList<BookContinueReadingEntry>> first = shelf->service.load(u"u1"_s);
    QCoro::Task<QList<BookContinueReadingEntry>> joined = shelf->service.load(u"u1"_s);
    const QStringList firstIds = idsOf(co_await std::move(first));
    const QStringList joinedIds = idsOf(co_await std::move(joined));
    // A record while a load runs makes the next load read again rather than join it.
    QCoro::Task<QList<BookContinueReadingEntry>> running = shelf->service.load(u"u1"_s);
    co_await shelf->service.record(book(u"b2"_s), u"u1"_s, 0.5);
    QCoro::Task<QList<BookContinueReadingEntry>> fresh = shelf->service.load(u"u1"_s);
    const QStringList runningIds = idsOf(co_await std::move(running));
    const QStringList freshIds = idsOf(co_await std::move(fresh));
    co_return QList<QStringList> {firstIds, joinedIds, runningIds, freshIds};
}

} // namespace

TEST(BookContinueReadingService, GuestsAndBlankOwnersHaveNoListAndTouchNothing)
{
    // Each owner gets a new shelf, so the counters start at zero. The book is in the library and
    // on the device, which leaves the owner as the sole reason for the empty list.
    for (const QString &owner : {u""_s, u"   "_s, u"guest"_s}) {
        SCOPED_TRACE(owner.toStdString());
        ReadingShelf shelf;
        shelf.library = {book(u"b1"_s)};
        shelf.onDevice = {u"b1"_s};
        EXPECT_TRUE(shelf.load(owner).isEmpty());
        runTask(shelf.clock, shelf.service.record(book(u"b1"_s), owner, 0.5));
        EXPECT_EQ(shelf.store->reads, 0);
        EXPECT_EQ(shelf.store->writes, 0);
        EXPECT_EQ(shelf.libraryReads, 0);
    }
}

TEST(BookContinueReadingService, RecordingABookAgainMovesItsOneEntryToTheFront)
{
    ReadingShelf shelf;
    shelf.markMigrated(u"u1"_s);
    shelf.onDevice = {u"b1"_s, u"b2"_s};
    int changes = 0;
    // Counts notifications: the three valid records give one each, and the rejected one gives
    // none.
    const Subscription subscription = shelf.service.changes().listen([&](const std::monostate &) { ++changes; });

    runTask(shelf.clock, shelf.service.record(book(u"b1"_s), u"u1"_s, 0.2));
    shelf.clock.advance(1min);
    runTask(shelf.clock, shelf.service.record(book(u"b2"_s), u"u1"_s, 0.3));
    shelf.clock.advance(1min);
    runTask(shelf.clock, shelf.service.record(book(u"b1"_s), u"u1"_s, 0.6));
    // Not finite: nothing is recorded.
    runTask(shelf.clock, shelf.service.record(book(u"b2"_s), u"u1"_s, std::nan("")));
    // Notifications still waiting in the event loop have to arrive before they are counted.
    runPendingEvents();

    EXPECT_EQ(changes, 3);
    const QStringList stored = shelf.storedList(u"u1"_s);
    // Three records of two books leave two entries, because the second record of "b1" replaces its
    // first.
    ASSERT_EQ(stored.size(), 2);
    const BookContinueReadingEntry front = BookContinueReadingEntry::fromJson(*json::parse(stored[0].toStdString()));
    EXPECT_EQ(front.book.id, u"b1"_s);
    EXPECT_EQ(front.progress, 0.6);
    // The clock moved twice by one minute, so the last record is 120000 milliseconds after the
    // start.
    EXPECT_EQ(front.lastReadAt, QDateTime::fromMSecsSinceEpoch(FakeClock::kDefaultStartUtcMs + 120000, Qt::UTC));

    const QList<BookContinueReadingEntry> loaded = shelf.load(u"u1"_s);
    EXPECT_EQ(idsOf(loaded), (QStringList {u"b1"_s, u"b2"_s}));
    // The recorded book had neither value set. Load fills them in from the device check and from
    // the entry's progress.
    EXPECT_TRUE(loaded[0].book.isDownloaded);
    EXPECT_EQ(loaded[0].book.readingProgress, 0.6);
}

TEST(BookContinueReadingService, LoadHidesFinishedAndAbsentBooksAndSkipsWhatItCannotRead)
{
    ReadingShelf shelf;
    shelf.markMigrated(u"u1"_s);
    const QString time = u"2025-01-01T00:00:00.000Z"_s;
    // Each entry tests a different rule. Progress 1.0 is finished while 0.999 is not, "gone" has
    // no content on the device, and the last two cannot be read, one for its syntax and one for
    // its missing date. "retired" is one second newer than "almost" and so comes first.
    shelf.storeList(u"u1"_s,
        {
            entryText(book(u"finished"_s), 1.0, time),
            entryText(book(u"almost"_s, u"Stored title"_s), 0.999, time),
            entryText(book(u"gone"_s), 0.5, time),
            entryText(book(u"retired"_s, u"Stored retired"_s), 0.4, u"2025-01-01T00:00:01.000Z"_s),
            u"not json"_s,
            u"{\"book\":{\"id\":\"undated\"},\"progress\":0.3}"_s,
        });
    // "undated" is on the device, so its absence from the result comes from the entry and not from
    // missing content.
    shelf.onDevice = {u"finished"_s, u"almost"_s, u"retired"_s, u"undated"_s};
    // An active library record replaces the stored book; a deleted one leaves the stored record in place.
    shelf.library = {book(u"almost"_s, u"Library title"_s), book(u"retired"_s, u"Library retired"_s)};
    shelf.library[1].deleted = true;

    const QList<BookContinueReadingEntry> loaded = shelf.load(u"u1"_s);

    EXPECT_EQ(idsOf(loaded), (QStringList {u"retired"_s, u"almost"_s}));
    EXPECT_EQ(loaded[0].book.title, u"Stored retired"_s);
    EXPECT_EQ(loaded[1].book.title, u"Library title"_s);
    EXPECT_EQ(loaded[1].progress, 0.999);
    EXPECT_EQ(shelf.storedList(u"u1"_s).size(), 6); // hidden, never removed
}

TEST(BookContinueReadingService, FirstLoadMigratesTheBooksReadBeforeOnce)
{
    ReadingShelf shelf;
    // Two of the four qualify. "never-opened" has no key that shows it was read, and
    // "not-on-device" has progress but no content.
    shelf.library = {
        book(u"older"_s, {}, u"2024-05-01T10:00:00Z"_s),
        book(u"opened"_s, {}, u"2024-06-01T10:00:00Z"_s),
        book(u"never-opened"_s),
        book(u"not-on-device"_s),
    };
    shelf.onDevice = {u"older"_s, u"opened"_s, u"never-opened"_s};
    runTask(shelf.clock, shelf.store->setDouble(u"reading_progress_older"_s, 0.4));
    // The presence of this key marks the book as opened, even though its value is false. Without a
    // progress key the book starts at 0.0.
    runTask(shelf.clock, shelf.store->setBool(u"book_page_turn_mode_opened"_s, false));
    runTask(shelf.clock, shelf.store->setDouble(u"reading_progress_not-on-device"_s, 0.7));

    const QList<BookContinueReadingEntry> loaded = shelf.load(u"u1"_s);

    // The migrated entries are ordered by lastReadDate, so June comes before May.
    EXPECT_EQ(idsOf(loaded), (QStringList {u"opened"_s, u"older"_s}));
    EXPECT_EQ(loaded[0].progress, 0.0);
    EXPECT_EQ(loaded[1].progress, 0.4);
    EXPECT_EQ(shelf.store->getBool(u"book.continue_reading.v1..migrated.u1"_s), true);
    EXPECT_EQ(shelf.storedList(u"u1"_s).size(), 2);

    // Once only: a book read later in an old version is not picked up.
    runTask(shelf.clock, shelf.store->setDouble(u"reading_progress_never-opened"_s, 0.2));
    // "never-opened" now has progress and is on the device, so the migrated flag alone keeps it
    // out.
    EXPECT_EQ(idsOf(shelf.load(u"u1"_s)), (QStringList {u"opened"_s, u"older"_s}));
}

TEST(BookContinueReadingService, AMigrationTheStoreRefusesRunsAgainAtTheNextLoad)
{
    ReadingShelf shelf;
    shelf.library = {book(u"older"_s)};
    shelf.onDevice = {u"older"_s};
    runTask(shelf.clock, shelf.store->setDouble(u"reading_progress_older"_s, 0.4));
    // The old progress is written before refusal begins, so it is there for both loads.
    shelf.store->refuseWrites = true;

    EXPECT_TRUE(shelf.load(u"u1"_s).isEmpty());
    // The flag must stay unset when the migration was not stored. If it were set, the next load
    // would skip the migration and the old progress would not be carried over.
    EXPECT_EQ(shelf.store->getBool(u"book.continue_reading.v1..migrated.u1"_s), std::nullopt);

    shelf.store->refuseWrites = false;
    // The book has no lastReadDate, and it is migrated all the same.
    EXPECT_EQ(idsOf(shelf.load(u"u1"_s)), QStringList {u"older"_s});
}

TEST(BookContinueReadingService, LoadsTogetherShareOneRunAndARecordMakesTheNextLoadReadAgain)
{
    ReadingShelf shelf;
    shelf.markMigrated(u"u1"_s);
    shelf.storeList(u"u1"_s, {entryText(book(u"b1"_s), 0.1, u"2024-01-01T00:00:00.000Z"_s)});
    // The library stays empty, so both books are shown from their stored entries.
    shelf.onDevice = {u"b1"_s, u"b2"_s};
    // A library read that takes a second keeps each load open while the next call is made; with no
    // delay there might be no run left to join.
    shelf.libraryTakes = 1s;

    const QList<QStringList> ids = runTask(shelf.clock, loadsWithARecordBetween(&shelf));

    EXPECT_EQ(ids[0], QStringList {u"b1"_s});
    EXPECT_EQ(ids[1], QStringList {u"b1"_s});
    // The load started after the record sees "b2", and the newly recorded book stands before the
    // older "b1".
    EXPECT_EQ(ids[3], (QStringList {u"b2"_s, u"b1"_s}));
    EXPECT_EQ(shelf.libraryReads, 3); // one for the pair, one each for the loads before and after the record
}
