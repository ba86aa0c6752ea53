/*
 * Holds one book's bookmarks in memory and writes the whole list back on each addition. An
 * addition loads the list if needed, appends in memory, turns every element into text and stores
 * the texts; a failed write takes the new element out again. The work is done by static coroutines
 * that hold the shared state by value, which keeps it alive when the object goes first.
 */
#include "app/services/progress/book_bookmarks.h"

#include "app/services/progress/progress_prefs.h"
#include "app/utils/async/single_flight.h"
#include "app/utils/errors/format_error.h"

#include <QStringList>
#include <optional>
#include <utility>

struct BookBookmarks::State {
    // One stored element: the bookmark it reads as, or the text it was stored as when it does not read.
    struct Element {
        // Identifies an element within this run only and is not stored. It lets a failed addition
        // find its own element among equal bookmarks.
        quint64 serial = 0;
        std::optional<BookmarkModel> bookmark;
        QString storedText;
    };

    QString key;
    StoreSource store;
    bool loaded = false;
    QList<Element> elements;
    quint64 nextSerial = 0;
    SingleFlight<> reading;
};

BookBookmarks::BookBookmarks(QString bookId, StoreSource store)
    : m_state(std::make_shared<State>())
{
    m_state->key = kKeyPrefix + bookId;
    m_state->store = std::move(store);
}

QCoro::Task<> BookBookmarks::load()
{
    return ensureLoaded(m_state);
}

bool BookBookmarks::isLoaded() const
{
    return m_state->loaded;
}

QList<BookmarkModel> BookBookmarks::bookmarks() const
{
    return readable(*m_state);
}

QCoro::Task<QList<BookmarkModel>> BookBookmarks::add(BookmarkModel bookmark)
{
    return append(m_state, std::move(bookmark));
}

QCoro::Task<PrefsStore> BookBookmarks::open(std::shared_ptr<State> state)
{
    std::shared_ptr<KvStore> store;
    if (state->store)
        store = co_await state->store();
    co_return co_await progressPrefs::open(std::move(store));
}

// Once loaded, the list in memory is the one in use and the store is not read again.
QCoro::Task<> BookBookmarks::ensureLoaded(std::shared_ptr<State> state)
{
    if (state->loaded)
        co_return;
    // Named: g++ 12 may destroy the captures of a lambda made inside a co_await expression twice.
    QCoro::Task<> reading = state->reading.run([state] { return read(state); });
    co_await std::move(reading);
}

// Fills a local list and marks the state as loaded last, so a failure on the way leaves no
// half-read list. Three stored texts of which the second does not read give three elements but two
// bookmarks.
QCoro::Task<> BookBookmarks::read(std::shared_ptr<State> state)
{
    const PrefsStore prefs = co_await open(state);
    QList<State::Element> elements;
    for (const QString &text : prefs.getStringList(state->key).value_or(QStringList {})) {
        State::Element element {.serial = state->nextSerial++, .bookmark = std::nullopt, .storedText = text};
        if (const std::optional<ordered_json> object = json::parse(text.toStdString())) {
            try {
                element.bookmark = BookmarkModel::fromJson(*object);
            } catch (const FormatError &) {
                // kept as stored text, and written back unchanged
            }
        }
        elements.append(std::move(element));
    }
    state->elements = std::move(elements);
    state->loaded = true;
}

QCoro::Task<QList<BookmarkModel>> BookBookmarks::append(std::shared_ptr<State> state, BookmarkModel bookmark)
{
    co_await ensureLoaded(state);
    const quint64 serial = state->nextSerial++;
    state->elements.append({.serial = serial, .bookmark = bookmark, .storedText = {}});
    // Built without a suspension after the append, so the texts hold exactly the elements listed
    // at this moment.
    QStringList texts;
    for (const State::Element &element : std::as_const(state->elements))
        texts.append(element.bookmark ? json::compactText(element.bookmark->toJson()) : element.storedText);
    // Removes by serial and not by position, since other additions may have changed the list while
    // the write was waiting.
    const auto withdraw = [&state, serial] {
        state->elements.removeIf([serial](const State::Element &element) { return element.serial == serial; });
    };
    bool written = false;
    try {
        PrefsStore prefs = co_await open(state);
        written = co_await prefs.setStringList(state->key, texts);
    } catch (const std::exception &) {
        withdraw();
        throw;
    }
    if (!written)
        withdraw();
    // Throws for a refused write, so the withdrawal has to come first.
    progressPrefs::requireWritten(written, state->key);
    co_return readable(*state);
}

QList<BookmarkModel> BookBookmarks::readable(const State &state)
{
    QList<BookmarkModel> bookmarks;
    for (const State::Element &element : state.elements) {
        if (element.bookmark)
            bookmarks.append(*element.bookmark);
    }
    return bookmarks;
}
