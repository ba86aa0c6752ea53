/*
 * Keeps a list of the books each owner is reading and answers it newest first. Records and the
 * one-time migration change the stored list through the write queue under the owner's key, and a
 * load waits for that queue before it reads. The load then migrates if the owner's flag is not
 * set, takes current book data from the library and drops finished books and those not on the
 * device. Loads of an owner go through a slot in m_loads, which a record erases so that the next
 * load reads the new list.
 */
#include "app/services/progress/book_continue_reading_service.h"

#include "app/models/books/book_format_error.h"
#include "app/platform/system/system_clock.h"
#include "app/services/books/book_local_db.h"
#include "app/services/progress/book_content_presence.h"
#include "app/services/progress/progress_prefs.h"
#include "app/services/progress/reader_position_write_queue.h"
#include "app/utils/async/clock.h"
#include "app/utils/errors/format_error.h"

#include <QDebug>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

// Stands in for an unknown reading time, so that such entries sort behind those with a later date.
QDateTime epochUtc()
{
    return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
}

} // namespace

BookContinueReadingService::BookContinueReadingService(
    std::shared_ptr<KvStore> store, const Clock &clock, BookSource books, DownloadedTest downloaded)
    : m_store(std::move(store))
    , m_clock(clock)
    , m_books(std::move(books))
    , m_downloaded(std::move(downloaded))
{
}

// Blank owners and the guest have no list: a load answers empty and a record does nothing.
bool BookContinueReadingService::hasNoList(const QString &ownerId)
{
    return ownerId.trimmed().isEmpty() || ownerId == u"guest";
}

QCoro::Task<QList<BookContinueReadingEntry>> BookContinueReadingService::load(QString ownerId)
{
    if (hasNoList(ownerId))
        co_return QList<BookContinueReadingEntry> {};
    // Named: g++ 12 may destroy the captures of a lambda made inside a co_await expression twice.
    QCoro::Task<QList<BookContinueReadingEntry>> run
        = m_loads[ownerId].run([this, ownerId] { return loadOnce(ownerId); });
    QList<BookContinueReadingEntry> entries = co_await std::move(run);
    // The slot may have been forgotten by a record, or taken by a newer load, meanwhile.
    if (const auto slot = m_loads.find(ownerId); slot != m_loads.end() && !slot->second.isRunning())
        m_loads.erase(slot);
    co_return entries;
}

QCoro::Task<QList<BookContinueReadingEntry>> BookContinueReadingService::loadOnce(QString ownerId)
{
    const QString queueKey = kQueueKeyPrefix + ownerId;
    // Lets the owner's pending writes finish first, so that a record made just before this load is
    // in the list it reads.
    co_await ReaderPositionWriteQueue::waitFor(queueKey);
    const QList<BookModel> books = co_await m_books();
    PrefsStore prefs = co_await progressPrefs::open(m_store);
    // A flag that was never stored has no value and compares unequal to true, so it leads to the
    // migration just as false does.
    if (prefs.getBool(kMigratedKeyPrefix + ownerId) != true) {
        QCoro::Task<> migration
            = ReaderPositionWriteQueue::write(queueKey, [this, ownerId, books] { return migrate(ownerId, books); });
        co_await std::move(migration);
    }

    // Deleted and inactive books are left out, so their entries fall back on the copy of the book
    // stored with the entry, as do entries of books the library no longer has.
    QHash<QString, BookModel> library;
    for (const BookModel &book : books) {
        if (!book.deleted && book.isActive)
            library.insert(book.id, book);
    }
    const QList<BookContinueReadingEntry> stored = readList(prefs, ownerId);
    QList<BookContinueReadingEntry> kept;
    for (const BookContinueReadingEntry &entry : stored) {
        const auto current = library.constFind(entry.book.id);
        const BookModel &book = current != library.cend() ? *current : entry.book;
        // Left out of the answer only; the entry stays in the stored list. Tested before the
        // download so that finished books need no lookup.
        if (entry.progress >= 1.0)
            continue; // finished
        const bool downloaded = co_await isDownloaded(book.id);
        if (!downloaded)
            continue;
        kept.append(BookContinueReadingEntry {
            .book = book.copyWith({.isDownloaded = true, .readingProgress = entry.progress}),
            .progress = entry.progress,
            .lastReadAt = entry.lastReadAt,
        });
    }
    // Stable, so entries of the same time keep their stored order, in which the latest recorded
    // book comes first.
    std::stable_sort(
        kept.begin(), kept.end(), [](const BookContinueReadingEntry &a, const BookContinueReadingEntry &b) {
            return a.lastReadAt > b.lastReadAt;
        });
    co_return kept;
}

// Progress that is not finite is ignored here, because clamping cannot turn NaN into a number.
QCoro::Task<> BookContinueReadingService::record(BookModel book, QString ownerId, double progress)
{
    if (hasNoList(ownerId) || !std::isfinite(progress))
        co_return;
    QCoro::Task<> write = ReaderPositionWriteQueue::write(
        kQueueKeyPrefix + ownerId, [this, book, ownerId, progress] { return recordNow(book, ownerId, progress); });
    co_await std::move(write);
}

// Reads, changes and rewrites the list with suspensions in between, so it must run through the
// write queue; a direct call could overwrite another record.
QCoro::Task<> BookContinueReadingService::recordNow(BookModel book, QString ownerId, double progress)
{
    PrefsStore prefs = co_await progressPrefs::open(m_store);
    QList<BookContinueReadingEntry> entries = readList(prefs, ownerId);
    // Removing the old entry before adding the new one at the front keeps one entry for each book.
    entries.removeIf([&book](const BookContinueReadingEntry &entry) { return entry.book.id == book.id; });
    // The entry's progress is clamped: 1.02 is stored as 1.0, which load() then takes as finished.
    entries.prepend(BookContinueReadingEntry {
        .book = book.copyWith({.isDownloaded = true, .readingProgress = progress}),
        .progress = std::clamp(progress, 0.0, 1.0),
        .lastReadAt = m_clock.nowUtc(),
    });
    co_await storeList(prefs, ownerId, entries);
    // Reached only when the list was stored, since storeList() throws otherwise. The slot goes
    // before the change is announced, so a listener that loads at once does not join an older
    // load.
    m_loads.erase(ownerId); // the next load reads the new list
    m_changes.add({});
}

// Builds entries from the progress stored separately for each book. Entries already listed are
// kept, so a recorded book is not replaced by its older data.
QCoro::Task<> BookContinueReadingService::migrate(QString ownerId, QList<BookModel> books)
{
    PrefsStore prefs = co_await progressPrefs::open(m_store);
    const QString flagKey = kMigratedKeyPrefix + ownerId;
    if (prefs.getBool(flagKey) == true)
        co_return; // a load that started alongside has migrated already
    QList<BookContinueReadingEntry> entries = readList(prefs, ownerId);
    QSet<QString> listed;
    for (const BookContinueReadingEntry &entry : entries)
        listed.insert(entry.book.id);
    for (const BookModel &book : books) {
        if (listed.contains(book.id))
            continue;
        const double progress = prefs.getDouble(kProgressKeyPrefix + book.id).value_or(0.0);
        // Without progress, a book counts only when it has been opened in the reader (its page mode is stored).
        if (!(progress > 0) && !prefs.getBool(kPageTurnModeKeyPrefix + book.id).has_value())
            continue;
        // Infinite progress passes the test above, and so does NaN when a page mode is stored;
        // neither may reach the list.
        if (!std::isfinite(progress))
            continue;
        const bool downloaded = co_await isDownloaded(book.id);
        if (!downloaded)
            continue;
        // A missing or unreadable date falls back to 1970, which places the book at the end.
        const std::optional<QDateTime> lastRead
            = book.lastReadDate ? json::parseIsoTime(*book.lastReadDate) : std::nullopt;
        entries.append(BookContinueReadingEntry {
            .book = book,
            .progress = std::clamp(progress, 0.0, 1.0),
            .lastReadAt = lastRead ? lastRead->toUTC() : epochUtc(),
        });
        listed.insert(book.id);
    }
    co_await storeList(prefs, ownerId, entries);
    // Only a stored list is marked: a failed migration runs again at the next load.
    progressPrefs::requireWritten(co_await prefs.setBool(flagKey, true), flagKey);
}

QList<BookContinueReadingEntry> BookContinueReadingService::readList(const PrefsStore &prefs, const QString &ownerId)
{
    QList<BookContinueReadingEntry> entries;
    for (const QString &text : prefs.getStringList(kListKeyPrefix + ownerId).value_or(QStringList {})) {
        const std::optional<ordered_json> object = json::parse(text.toStdString());
        if (!object || !object->is_object())
            continue;
        try {
            entries.append(BookContinueReadingEntry::fromJson(*object));
        } catch (const FormatError &) {
            // skipped, never repaired: the next record rewrites the list without it
        } catch (const BookFormatError &) {
        }
    }
    return entries;
}

// Replaces the stored list whole and throws when the store refuses, so callers go on only after a
// successful write.
QCoro::Task<> BookContinueReadingService::storeList(
    PrefsStore prefs, QString ownerId, QList<BookContinueReadingEntry> entries)
{
    QStringList texts;
    texts.reserve(entries.size());
    for (const BookContinueReadingEntry &entry : entries)
        texts.append(json::compactText(entry.toJson()));
    const QString key = kListKeyPrefix + ownerId;
    progressPrefs::requireWritten(co_await prefs.setStringList(key, texts), key);
}

// A failing test counts as not downloaded, so one book cannot make the whole load or migration
// fail.
QCoro::Task<bool> BookContinueReadingService::isDownloaded(QString bookId)
{
    try {
        co_return co_await m_downloaded(bookId);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[ContinueReading] the downloaded test failed:" << error.what();
        co_return false;
    }
}
