/*
 * Turns change events into streams of fresh lists. Each watch method ties a new stream to the
 * repository's events, and each event starts a coroutine that reads the database and adds the
 * result to the stream. The two book streams run one pass at a time and fold events that arrive
 * meanwhile into a single further pass, while categories and jobs start a read per event. Passes
 * hold the stream weakly and keep a copy of the repository's alive flag, so either side may go
 * away during a read. When a read fails, books and categories fall back to the back end, home
 * books report the error, and jobs give an empty list.
 */
#include "app/services/books/book_local_db.h"
#include "app/services/books/book_remote_api.h"
#include "app/services/books/book_repository.h"
#include "app/services/books/book_service.h"
#include "app/services/books/home_discovery_selection.h"
#include "app/services/error_reporting/global_error_handler.h"

#include <QDebug>

using namespace Qt::StringLiterals;

// A coalescing emit: while one pass runs, any number of change events cause exactly one more.
struct BookRepository::EmitState {
    // True from the start of a pass until its loop ends, which keeps two passes for one stream
    // from overlapping.
    bool busy = false;
    // Set by an event that arrives during a pass. It is a flag and not a count, so five events
    // still ask for one more pass.
    bool again = false;
};

namespace {

template<typename Stream>
bool streamIsOpen(const std::weak_ptr<Stream> &weak)
{
    const std::shared_ptr<Stream> stream = weak.lock();
    return stream && !stream->isCancelled() && !stream->isClosed();
}

// Drops the value quietly if the consumer has gone or cancelled while the read was under way.
template<typename Stream, typename T>
void addToStream(const std::weak_ptr<Stream> &weak, T value)
{
    if (const std::shared_ptr<Stream> stream = weak.lock(); stream && !stream->isCancelled())
        stream->add(std::move(value));
}

QString failureText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

// ---- books ----

std::shared_ptr<BookRepository::BookStream> BookRepository::watchBooks()
{
    auto stream = std::make_shared<BookStream>();
    auto state = std::make_shared<EmitState>();
    // The change listener holds only this weak pointer. A strong one would form a ring, since the
    // stream's cancel handler holds the subscription and the subscription the listener, and a
    // dropped stream would never be freed.
    const std::weak_ptr<BookStream> weak = stream;
    auto changes = std::make_shared<Subscription>(
        m_booksChanged.listen([this, weak, state](const std::monostate &) { emitBooks(weak, state); }));
    stream->setOnCancel([changes] { changes->cancel(); });
    // The listener is already in place, so a change during this first read is noted and leads to
    // another pass.
    emitBooks(weak, state);
    return stream;
}

void BookRepository::emitBooks(std::weak_ptr<BookStream> stream, std::shared_ptr<EmitState> state)
{
    if (state->busy) {
        state->again = true;
        return;
    }
    // Set before the coroutine is created, because a QCoro task runs at once up to its first
    // suspension.
    state->busy = true;
    GlobalErrorHandler::startGuarded(runBooksEmit(std::move(stream), std::move(state)));
}

QCoro::Task<BookRepository::BookList> BookRepository::readBooksForStream()
{
    QCoro::Task<BookList> reading = m_db.getBooks();
    BookList books = co_await std::move(reading);
    QCoro::Task<BookList> hydrating = m_bookService->hydrateBooksLocalState(std::move(books));
    BookList hydrated = co_await std::move(hydrating);
    co_return hydrated;
}

QCoro::Task<> BookRepository::runBooksEmit(std::weak_ptr<BookStream> stream, std::shared_ptr<EmitState> state)
{
    // Copied before the first suspension. After a resume the repository may be gone, and reading
    // m_alive through this would then be invalid.
    const std::shared_ptr<bool> alive = m_alive;
    do {
        // Cleared before the read, not after it: a change that lands during the read may be
        // missing from its result and must ask for another pass.
        state->again = false;
        std::optional<BookList> books;
        try {
            QCoro::Task<BookList> reading = readBooksForStream();
            books = co_await std::move(reading);
        } catch (const std::exception &error) {
            qDebug().noquote() << u"watchBooks emit failed: "_s + failureText(error);
        }
        if (!*alive)
            co_return;
        // Only a read that threw leads here. An empty library is a valid list and is passed on
        // without a network call. The fallback also stands outside the handler because co_await is
        // not allowed in a catch block.
        if (!books) {
            try {
                QCoro::Task<BookList> fetching = m_remote->fetchBooks(kStreamFallbackTimeout);
                BookList fetched = co_await std::move(fetching);
                if (!*alive)
                    co_return;
                // The back end's list goes through the same local-state step as stored rows. It is
                // shown to this watcher only and is not written to the database.
                QCoro::Task<BookList> hydrating = m_bookService->hydrateBooksLocalState(std::move(fetched));
                books = co_await std::move(hydrating);
            } catch (const std::exception &error) {
                qDebug().noquote() << u"watchBooks fallback failed: "_s + failureText(error);
                // With both sources failed the watcher still receives a list, an empty one, and no
                // error.
                books = BookList();
            }
            if (!*alive)
                co_return;
        }
        addToStream(stream, std::move(*books));
    } while (state->again && streamIsOpen(stream));
    // There is no suspension between the loop's test and this line, so no event on the UI thread
    // can set the flag unseen in between.
    state->busy = false;
}

// ---- home books ----

std::shared_ptr<BookRepository::BookStream> BookRepository::watchHomeBooks()
{
    auto stream = std::make_shared<BookStream>();
    auto state = std::make_shared<EmitState>();
    const std::weak_ptr<BookStream> weak = stream;
    auto subscriptions = std::make_shared<std::pair<Subscription, Subscription>>();
    // Subscribing and the first read wait until someone listens, unlike watchBooks, which starts
    // both at once. The pair is shared so that the cancel handler reaches the subscriptions made
    // here.
    stream->setOnListen([this, weak, state, subscriptions] {
        subscriptions->first
            = m_booksChanged.listen([this, weak, state](const std::monostate &) { emitHomeBooks(weak, state); });
        subscriptions->second
            = m_categoriesChanged.listen([this, weak, state](const std::monostate &) { emitHomeBooks(weak, state); });
        emitHomeBooks(weak, state);
    });
    stream->setOnCancel([subscriptions] {
        subscriptions->first.cancel();
        subscriptions->second.cancel();
    });
    return stream;
}

// Book and category events share one state, so a refresh that changes both while a pass runs adds
// one pass, not two.
void BookRepository::emitHomeBooks(std::weak_ptr<BookStream> stream, std::shared_ptr<EmitState> state)
{
    if (state->busy) {
        state->again = true;
        return;
    }
    state->busy = true;
    GlobalErrorHandler::startGuarded(runHomeBooksEmit(std::move(stream), std::move(state)));
}

// Builds the home list from the newest books followed by the books of each shelf's categories,
// with each book appearing once. The limits apply per query: up to 48 newest, then up to 18 for
// each category.
QCoro::Task<BookRepository::BookList> BookRepository::readHomeBooks()
{
    QCoro::Task<QList<BookCategory>> readingCategories = m_db.getCategories();
    const QList<BookCategory> categories = co_await std::move(readingCategories);
    QCoro::Task<BookList> readingNewest = m_db.getBooks(BookQuery {.limit = kHomeNewestBooks});
    const BookList newest = co_await std::move(readingNewest);
    QStringList order;
    QHash<QString, BookModel> byId;
    // The first sighting fixes a book's place and the last one supplies its data. With newest A, B
    // and a category holding B, C, the order is A, B, C, and B's content comes from the category
    // read.
    const auto put = [&order, &byId](const BookModel &book) {
        if (!byId.contains(book.id))
            order.append(book.id);
        byId.insert(book.id, book);
    };
    for (const BookModel &book : newest)
        put(book);
    for (const QString &shelf : HomeDiscoverySelection::shelfNames()) {
        for (const BookCategory &category : HomeDiscoverySelection::categoriesFor(shelf, categories)) {
            QCoro::Task<BookList> reading
                = m_db.getBooks(BookQuery {.categoryId = category.id, .limit = kHomeBooksPerCategory});
            const BookList books = co_await std::move(reading);
            for (const BookModel &book : books)
                put(book);
        }
    }
    BookList selection;
    selection.reserve(order.size());
    // Each identifier in the order was also put in the hash, so the lookup does not fall back to a
    // default book.
    for (const QString &id : order)
        selection.append(byId.value(id));
    co_return selection;
}

QCoro::Task<> BookRepository::runHomeBooksEmit(std::weak_ptr<BookStream> stream, std::shared_ptr<EmitState> state)
{
    const std::shared_ptr<bool> alive = m_alive;
    do {
        state->again = false;
        try {
            QCoro::Task<BookList> reading = readHomeBooks();
            BookList books = co_await std::move(reading);
            if (!*alive)
                co_return;
            addToStream(stream, std::move(books));
        } catch (const std::exception &) {
            // The repository can go away during a read that fails as well, so the flag is tested
            // on this path too.
            if (!*alive)
                co_return;
            // The stream stays usable: the next change starts a new pass.
            if (const std::shared_ptr<BookStream> open = stream.lock(); open && !open->isCancelled())
                open->addError(std::current_exception());
            // Leaves the loop but still reaches the line that clears busy. A plain return would
            // leave it set, and later events would then only raise the again flag without starting
            // a pass.
            break;
        }
    } while (state->again && streamIsOpen(stream));
    state->busy = false;
}

// ---- categories and jobs: no coalescing, one emit per event ----

std::shared_ptr<BookRepository::CategoryStream> BookRepository::watchCategories()
{
    auto stream = std::make_shared<CategoryStream>();
    const std::weak_ptr<CategoryStream> weak = stream;
    auto changes = std::make_shared<Subscription>(m_categoriesChanged.listen(
        [this, weak](const std::monostate &) { GlobalErrorHandler::startGuarded(runCategoriesEmit(weak)); }));
    stream->setOnCancel([changes] { changes->cancel(); });
    GlobalErrorHandler::startGuarded(runCategoriesEmit(weak));
    return stream;
}

// Works like the books pass without its loop: database first, back end if that read throws, and an
// empty list if both fail.
QCoro::Task<> BookRepository::runCategoriesEmit(std::weak_ptr<CategoryStream> stream)
{
    const std::shared_ptr<bool> alive = m_alive;
    std::optional<QList<BookCategory>> categories;
    try {
        QCoro::Task<QList<BookCategory>> reading = m_db.getCategories();
        categories = co_await std::move(reading);
    } catch (const std::exception &error) {
        qDebug().noquote() << u"watchCategories emit failed: "_s + failureText(error);
    }
    if (!*alive)
        co_return;
    if (!categories) {
        try {
            QCoro::Task<QList<BookCategory>> fetching = m_remote->fetchCategories(kStreamFallbackTimeout);
            categories = co_await std::move(fetching);
        } catch (const std::exception &error) {
            qDebug().noquote() << u"watchCategories fallback failed: "_s + failureText(error);
            categories = QList<BookCategory>();
        }
        if (!*alive)
            co_return;
    }
    addToStream(stream, std::move(*categories));
}

std::shared_ptr<BookRepository::JobStream> BookRepository::watchJobs()
{
    auto stream = std::make_shared<JobStream>();
    const std::weak_ptr<JobStream> weak = stream;
    auto changes = std::make_shared<Subscription>(m_jobsChanged.listen(
        [this, weak](const std::monostate &) { GlobalErrorHandler::startGuarded(runJobsEmit(weak)); }));
    stream->setOnCancel([changes] { changes->cancel(); });
    GlobalErrorHandler::startGuarded(runJobsEmit(weak));
    return stream;
}

QCoro::Task<> BookRepository::runJobsEmit(std::weak_ptr<JobStream> stream)
{
    const std::shared_ptr<bool> alive = m_alive;
    // Stays empty if the read throws, so the watcher then gets an empty list. No back-end fallback
    // is tried for jobs.
    QList<TransferJob> jobs;
    try {
        QCoro::Task<QList<TransferJob>> reading = m_db.getJobs();
        jobs = co_await std::move(reading);
    } catch (const std::exception &error) {
        qDebug().noquote() << u"watchJobs emit failed: "_s + failureText(error);
    }
    if (!*alive)
        co_return;
    addToStream(stream, std::move(jobs));
}
