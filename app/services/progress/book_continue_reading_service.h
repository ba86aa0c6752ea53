#pragma once

#include "app/models/books/book_model.h"
#include "app/models/progress/book_continue_reading_entry.h"
#include "app/utils/async/broadcast_stream.h"
#include "app/utils/async/single_flight.h"

#include <QList>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <qcoro/qcorotask.h>
#include <variant>

class Clock;
class KvStore;
class PrefsStore;

// Each signed-in reader's list of the books they have been reading on this device, newest first: recorded by the
// reader on every progress save, offered by the home page and the reading reminders. Finished books and books
// whose content is gone stay stored but are not handed out. The first load for an owner fills the list once from
// the per-book reading state of older versions. Every change of an owner's list runs under "book-history:" +
// owner in the position write queue, and every load waits for that key first. Guests have no list. UI thread only.
class BookContinueReadingService {
public:
    // Every book of the library, deleted and inactive ones included.
    using BookSource = std::function<QCoro::Task<QList<BookModel>>()>;
    // Whether the book's content is on the device; a throw counts as no.
    using DownloadedTest = std::function<QCoro::Task<bool>(QString bookId)>;

    static inline const QString kListKeyPrefix = QStringLiteral("book.continue_reading.v1.");
    // The joined key has two dots in a row, as stored lists expect.
    static inline const QString kMigratedKeyPrefix = kListKeyPrefix + QStringLiteral(".migrated.");
    static inline const QString kQueueKeyPrefix = QStringLiteral("book-history:");
    static inline const QString kProgressKeyPrefix = QStringLiteral("reading_progress_");
    static inline const QString kPageTurnModeKeyPrefix = QStringLiteral("book_page_turn_mode_");

    // store may be null: the process's store is used.
    BookContinueReadingService(
        std::shared_ptr<KvStore> store, const Clock &clock, BookSource books, DownloadedTest downloaded);

    // The owner's books newest first, finished and absent ones left out; empty for a blank owner or "guest"
    // without touching the store. Loads of one owner issued together share one run.
    QCoro::Task<QList<BookContinueReadingEntry>> load(QString ownerId);
    // Moves the book to the front of the owner's list with the progress and the current time; completes once the
    // change has been stored (or given up: the queue discards a failure). Nothing for a blank owner, "guest" or
    // a progress that is not finite.
    QCoro::Task<> record(BookModel book, QString ownerId, double progress);

    // An event after every change of some owner's list.
    BroadcastStream<std::monostate> &changes() { return m_changes; }

private:
    static bool hasNoList(const QString &ownerId);
    // The stored entries that read, in stored order.
    static QList<BookContinueReadingEntry> readList(const PrefsStore &prefs, const QString &ownerId);
    static QCoro::Task<> storeList(PrefsStore prefs, QString ownerId, QList<BookContinueReadingEntry> entries);

    QCoro::Task<QList<BookContinueReadingEntry>> loadOnce(QString ownerId);
    QCoro::Task<> recordNow(BookModel book, QString ownerId, double progress);
    QCoro::Task<> migrate(QString ownerId, QList<BookModel> books);
    QCoro::Task<bool> isDownloaded(QString bookId);

    std::shared_ptr<KvStore> m_store;
    const Clock &m_clock;
    BookSource m_books;
    DownloadedTest m_downloaded;
    BroadcastStream<std::monostate> m_changes;
    std::map<QString, SingleFlight<QList<BookContinueReadingEntry>>> m_loads;
};
