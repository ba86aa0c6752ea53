/*
 * Holds a catalogue of books, articles and courses and searches it as the reader types. The
 * catalogue fills in two passes, local lists first and fetched ones after, each merged by trimmed
 * id and followed by a search, so early results need not wait for the network. Typing goes through
 * a debounce, and runSearch() keeps a single loop that picks up later requests through
 * m_searchQueued. Results are stored with the query and catalogue they were made from, and a pass
 * is dropped once either has moved on. Waits may outlast the controller, so its life and disposal
 * are checked before its members are used again.
 */
#include "app/controllers/home/home_search_controller.h"

#include "app/config/installed_sanitizers.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/home/home_search_index.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/time_limit.h"
#include "app/utils/errors/exception_type_name.h"
#include "app/utils/errors/user_error.h"

#include <QHash>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

const QString kExceptionPrefix = u"Exception: "_s;

// The earliest failure among reads running together: the first one to fail writes it.
using FirstFailure = std::shared_ptr<std::optional<QString>>;

// A UserError gives its message as it is; other exceptions give what(), read as UTF-8.
QString failureText(const std::exception &error)
{
    if (const auto *userError = dynamic_cast<const UserError *>(&error))
        return userError->message();
    return QString::fromUtf8(error.what());
}

// Turns a failed read into an empty value, so one failure does not stop the reads beside it. A
// null failure pointer means the error is swallowed unrecorded; otherwise the shared slot lives
// until the last read lets go of it.
template<typename T>
QCoro::Task<T> valueOrEmpty(QCoro::Task<T> task, FirstFailure failure)
{
    try {
        T value = co_await std::move(task);
        co_return value;
    } catch (const std::exception &error) {
        if (failure && !*failure)
            *failure = failureText(error);
    }
    co_return T {};
}

// The lists are immutable once shared, so a search can keep its catalogue while a refresh puts
// together the next one.
template<typename T>
std::shared_ptr<const QList<T>> shareList(QList<T> list)
{
    return std::make_shared<const QList<T>>(std::move(list));
}

bool isBlank(const std::optional<QString> &text)
{
    return !text || text->trimmed().isEmpty();
}

// This book's value when it is not blank, else the held one's when it has one, else this book's own.
std::optional<QString> keptPath(const std::optional<QString> &mine, const std::optional<QString> &held)
{
    // A blank path must not wipe out a usable one: "" against a held "/a.epub" gives "/a.epub".
    if (!isBlank(mine))
        return mine;
    return held ? held : mine;
}

QDateTime courseDate(const Course &course)
{
    if (course.updatedAt)
        return *course.updatedAt;
    if (course.createdAt)
        return *course.createdAt;
    // A course with neither date gets a fixed old one and so loses to a course dated later; two
    // undated copies tie.
    return QDateTime(QDate(2000, 1, 1), QTime(0, 0));
}

} // namespace

HomeSearchController::HomeSearchController(Clock &clock, Sources sources, Seed seed, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_sources(std::move(sources))
    , m_hiddenArticleIds(std::move(seed.hiddenArticleIds))
{
    // dedupeArticles() reads m_hiddenArticleIds, so that member has to be filled by the
    // initialiser list before this runs.
    m_catalog.articles = shareList(dedupeArticles(seed.articles));
    m_catalog.books = shareList(dedupeBooks(seed.books));
}

HomeSearchController::~HomeSearchController()
{
    // Covers an owner that never called dispose() itself; after an earlier call this does nothing.
    dispose();
}

void HomeSearchController::dispose()
{
    if (m_disposed)
        return;
    // Set before the rest, so that waiting coroutines see it when they resume, and the sources are
    // released once at most.
    m_disposed = true;
    m_debounce.cancel();
    if (m_sources.dispose)
        m_sources.dispose();
}

void HomeSearchController::start()
{
    GlobalErrorHandler::startGuarded(refreshSearchCorpus());
}

// Keeps one book per trimmed id, at the place where the id first appeared. A copy updated at the
// same time or later replaces the held one but inherits what it lacks: b1 at 10:00 with a file
// path and 40 percent read, then b1 at 11:00 with neither, gives the 11:00 book with the path and
// the 40 percent. Books with a blank id are dropped.
QList<BookModel> HomeSearchController::dedupeBooks(const QList<BookModel> &books)
{
    QList<BookModel> held;
    QHash<QString, qsizetype> positions;
    for (const BookModel &book : books) {
        const QString key = book.id.trimmed();
        if (key.isEmpty())
            continue;
        const auto found = positions.constFind(key);
        if (found == positions.cend()) {
            positions.insert(key, held.size());
            held.append(book);
            continue;
        }
        const BookModel &earlier = held[*found];
        // On equal times the copy later in the list wins, so the order in which callers join their
        // lists matters.
        if (book.updatedAt < earlier.updatedAt)
            continue;
        BookModel merged = book;
        merged.localCoverPath = keptPath(book.localCoverPath, earlier.localCoverPath);
        merged.localFilePath = keptPath(book.localFilePath, earlier.localFilePath);
        merged.isDownloaded = book.isDownloaded || earlier.isDownloaded;
        // Zero is taken as no progress known, not as a return to the start.
        merged.readingProgress = book.readingProgress > 0 ? book.readingProgress : earlier.readingProgress;
        held[*found] = std::move(merged);
    }
    return held;
}

// The articles put into the catalogue all pass through here, which keeps the hidden ids out of the
// search whichever source they come from.
QList<ArticleModel> HomeSearchController::dedupeArticles(const QList<ArticleModel> &articles) const
{
    QList<ArticleModel> held;
    QHash<QString, qsizetype> positions;
    for (const ArticleModel &article : articles) {
        const QString key = article.id.trimmed();
        if (key.isEmpty() || m_hiddenArticleIds.contains(key))
            continue;
        const auto found = positions.constFind(key);
        if (found == positions.cend()) {
            positions.insert(key, held.size());
            held.append(article);
        } else {
            held[*found] = ArticleModel::mergeDuplicates(held[*found], article);
        }
    }
    return held;
}

QList<Course> HomeSearchController::dedupeCourses(const QList<Course> &courses)
{
    QList<Course> held;
    QHash<QString, qsizetype> positions;
    for (const Course &course : courses) {
        const QString key = course.courseId.trimmed();
        if (key.isEmpty())
            continue;
        const auto found = positions.constFind(key);
        if (found == positions.cend()) {
            positions.insert(key, held.size());
            held.append(course);
        } else if (courseDate(course) >= courseDate(held[*found])) {
            // The newer course replaces the held one whole, with no fields carried over, and a tie
            // goes to the later copy.
            held[*found] = course;
        }
    }
    return held;
}

void HomeSearchController::replaceCatalog(HomeSearchCatalog catalog)
{
    // An equal catalogue keeps the index already built; a different one drops it, since its
    // entries belong to the old lists.
    if (catalog == m_catalog)
        return;
    m_catalog = std::move(catalog);
    m_indexCache.reset();
}

QCoro::Task<> HomeSearchController::refreshSearchCorpus()
{
    // One refresh at a time: a call made during another is ignored, not queued.
    if (m_refreshingCorpus || m_disposed)
        co_return;
    QPointer<HomeSearchController> self(this);
    m_refreshingCorpus = true;
    m_corpusError.reset();
    emit changed();

    // Waited for before the fetches start, so fetched lists are merged on top of the local ones
    // and win ties in date.
    QCoro::Task<> hydrating = hydrateLocalSearchCorpus();
    co_await std::move(hydrating);
    if (!self || m_disposed)
        co_return;

    // Started together; each waits out its own limit and failures count as empty lists.
    const FirstFailure failure = std::make_shared<std::optional<QString>>();
    // The book source is given the time limit itself, while the other two are wrapped in one here.
    QCoro::Task<QList<BookModel>> books = valueOrEmpty(m_sources.fetchBooks(kFetchTimeout), failure);
    QCoro::Task<QList<ArticleModel>> articles
        = valueOrEmpty(withinTimeLimit(m_clock, kFetchTimeout, m_sources.fetchArticles(kFetchTake)), failure);
    QCoro::Task<QList<Course>> courses
        = valueOrEmpty(withinTimeLimit(m_clock, kFetchTimeout, m_sources.fetchCourses(kFetchTake, 0)), failure);
    // The order of these waits only collects the answers; the reads are already under way.
    const QList<BookModel> fetchedBooks = co_await std::move(books);
    const QList<ArticleModel> fetchedArticles = co_await std::move(articles);
    const QList<Course> fetchedCourses = co_await std::move(courses);
    if (!self || m_disposed)
        co_return;

    // Copied after the waits, so it starts from the catalogue as it is now.
    HomeSearchCatalog next = m_catalog;
    // An empty list, which is also what a failed read yields, leaves the held books as they are.
    if (!fetchedBooks.isEmpty())
        next.books = shareList(dedupeBooks(*m_catalog.books + fetchedBooks));
    if (!fetchedArticles.isEmpty())
        next.articles = shareList(dedupeArticles(*m_catalog.articles + fetchedArticles));
    // The server's courses replace the earlier ones, an empty answer included.
    if (!fetchedCourses.isEmpty() || !m_catalog.courses->isEmpty())
        next.courses = shareList(dedupeCourses(fetchedCourses));
    replaceCatalog(std::move(next));
    m_refreshingCorpus = false;
    // An error is shown only when there are no books and no articles and some read failed; courses
    // alone do not hide it.
    if (!m_catalog.books->isEmpty() || !m_catalog.articles->isEmpty() || !*failure) {
        m_corpusError.reset();
    } else {
        QString text = **failure;
        // Removes the first such prefix wherever it stands: "Exception: timed out" becomes "timed
        // out".
        const qsizetype prefix = text.indexOf(kExceptionPrefix);
        if (prefix >= 0)
            text.remove(prefix, kExceptionPrefix.size());
        // The failure may carry a server's body.
        m_corpusError = sanitizeUserVisibleError(text);
    }
    emit changed();
    // Searches again over the new catalogue; runSearch() returns at once when the query is empty
    // or the debounce is still pending.
    startSearch();
}

QCoro::Task<> HomeSearchController::hydrateLocalSearchCorpus()
{
    QPointer<HomeSearchController> self(this);
    try {
        // Failures of the local reads are passed no slot, so they never turn into the corpus
        // error.
        QCoro::Task<QList<BookModel>> library = valueOrEmpty(m_sources.localBooks(), FirstFailure());
        QCoro::Task<BookshelfSnapshotData> bookshelf = valueOrEmpty(m_sources.bookshelfSnapshot(), FirstFailure());
        QCoro::Task<HomeSnapshotData> home = valueOrEmpty(m_sources.homePreview(), FirstFailure());
        const QList<BookModel> libraryBooks = co_await std::move(library);
        const BookshelfSnapshotData shelf = co_await std::move(bookshelf);
        const HomeSnapshotData preview = co_await std::move(home);
        if (!self || m_disposed)
            co_return;
        HomeSearchCatalog next = m_catalog;
        // The library comes last, so its copy of a book wins when the update times are equal.
        if (!shelf.books.isEmpty() || !libraryBooks.isEmpty())
            next.books = shareList(dedupeBooks(*m_catalog.books + shelf.books + libraryBooks));
        const QList<ArticleModel> previewArticles = preview.allArticles();
        if (!previewArticles.isEmpty())
            next.articles = shareList(dedupeArticles(*m_catalog.articles + previewArticles));
        replaceCatalog(std::move(next));
        emit changed();
        startSearch();
    } catch (const std::exception &error) {
        // The local corpus only speeds the first results up; the server's lists follow.
        qDebug().noquote() << "Local search corpus skipped:" << exceptionTypeName(error);
    }
}

void HomeSearchController::handleQueryChanged(const QString &text)
{
    const QString query = text.trimmed();
    // Only the trimmed text counts: going from "cat" to "cat " neither restarts the debounce nor
    // signals a change.
    if (query == m_query)
        return;
    // Stays true when the query starts from or becomes empty, or when the results held belong to
    // the old or the new query; otherwise it is true only if a failure is showing.
    bool rebuild = true;
    if (!m_query.isEmpty() && !query.isEmpty()
        && !(m_results && (m_results->query == m_query || m_results->query == query)))
        rebuild = m_searchFailed;
    m_query = query;
    m_debounce.cancel();
    // Withdraws a request still waiting, or the running loop would search the new text before its
    // debounce had passed.
    m_searchQueued = false;
    if (rebuild) {
        // Results are cleared only for an empty query. Going from "ca" to "cat" keeps those of
        // "ca", labelled with their own query, until new ones replace them.
        if (query.isEmpty())
            m_results.reset();
        m_searchFailed = false;
    }
    if (!query.isEmpty())
        m_debounce = m_clock.singleShot(kDebounce, [this] { submitSearch(); });
    // The field and its erase button follow the query even when nothing else changed.
    emit changed();
}

void HomeSearchController::submitSearch()
{
    // Must come first, because runSearch() refuses to start while the debounce is active.
    m_debounce.cancel();
    startSearch();
}

void HomeSearchController::startSearch()
{
    GlobalErrorHandler::startGuarded(runSearch());
}

bool HomeSearchController::isCurrent(const QString &query, const HomeSearchCatalog &catalog) const
{
    return !m_disposed && m_query == query && m_catalog == catalog;
}

QCoro::Task<> HomeSearchController::runSearch()
{
    if (m_disposed || m_query.isEmpty() || m_debounce.isActive())
        co_return;
    // Set before the running check, so a request made during a pass is not lost. If "ca" is being
    // searched when "cat" is submitted, this call returns, the old pass finds itself stale, and
    // its loop goes round again for "cat".
    m_searchQueued = true;
    if (m_searchRunning)
        co_return; // the running loop takes the request
    m_searchRunning = true;
    QPointer<HomeSearchController> self(this);
    while (self && !m_disposed && m_searchQueued) {
        m_searchQueued = false;
        const QString query = m_query;
        const HomeSearchCatalog catalog = m_catalog;
        // These results already answer this query over this catalogue, so the request is done.
        if (m_results && m_results->query == query && m_results->catalog == catalog)
            continue;
        if (m_searchFailed) {
            m_searchFailed = false;
            emit changed();
        }
        // Holds copies of the query and catalogue, as the members may change during a wait, and
        // tests self before calling into the controller.
        const std::function<bool()> current
            = [self, query, catalog] { return self && self->isCurrent(query, catalog); };
        try {
            // The index depends on the catalogue alone, so further typing reuses it and only the
            // search is repeated.
            if (!m_indexCache || !(m_indexCache->catalog == catalog)) {
                QCoro::Task<std::shared_ptr<const HomeSearchIndex>> building
                    = HomeSearchIndex::buildInBackground(catalog, m_sources.buildIndex);
                std::shared_ptr<const HomeSearchIndex> built = co_await std::move(building);
                // An index for a catalogue since replaced is thrown away. Here and below, continue
                // ends the loop unless another request was queued meanwhile.
                if (!self || m_disposed || !(m_catalog == catalog))
                    continue;
                // Stored before the query is checked, so the index is kept even when the reader
                // has typed on.
                m_indexCache = IndexCache {catalog, std::move(built)};
            }
            if (!current())
                continue;
            QCoro::Task<std::optional<HomeSearchResults>> searching
                = HomeSearchIndex::search(m_indexCache->index, query, current, m_clock);
            std::optional<HomeSearchResults> found = co_await std::move(searching);
            // No value from the search is treated like a stale pass: nothing is shown and nothing
            // is reported.
            if (!found || !current())
                continue;
            m_results = LastResults {catalog, std::move(*found), query};
            emit changed();
        } catch (const std::exception &error) {
            // Results already shown for this query stay; a stale pass ends quietly.
            if (current() && !(m_results && m_results->query == query)) {
                qDebug().noquote() << "Search failed:" << exceptionTypeName(error);
                m_searchFailed = true;
                emit changed();
            }
        }
    }
    // The loop may have ended because the controller went away, and then there is no flag left to
    // clear.
    if (self)
        m_searchRunning = false;
}
