/*
 * Opens screens through Destinations, waits until they close, and then starts whatever update the
 * home page needs. Returning from a bookshelf reloads continue reading and refreshes, article
 * screens only refresh, search only reloads continue reading, and an author page needs neither.
 * Books take another path: their flag and progress are read through the hooks and the controller
 * opens them. After an await, self is tested before mounted(), because mounted() reads a member.
 */
#include "app/controllers/home/home_discovery_actions.h"

#include "app/controllers/home/home_article_feed.h"
#include "app/controllers/home/home_page_controller.h"
#include "app/controllers/navigation/destinations.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/home/home_discovery_texts.h"

#include <QPointer>
#include <QSet>

using namespace Qt::StringLiterals;

HomeDiscoveryActions::HomeDiscoveryActions(
    HomePageController &controller, Destinations *destinations, Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_destinations(destinations)
    , m_hooks(std::move(hooks))
{
}

QStringList HomeDiscoveryActions::effectiveRecommendedBookIds(const QStringList &server, const QStringList &local)
{
    // The early return skips the cleaning: server ids " a", "b" come back untouched when there are
    // no local ones, but with local "b", "c" the result is "a", "b", "c".
    if (local.isEmpty())
        return server;
    QStringList ids;
    QSet<QString> taken;
    for (const QStringList *list : {&server, &local}) {
        for (const QString &raw : *list) {
            const QString id = raw.trimmed();
            if (id.isEmpty() || taken.contains(id))
                continue;
            taken.insert(id);
            ids += id;
        }
    }
    return ids;
}

// Without the hook the local list is empty, so the server's list is returned as it is.
QStringList HomeDiscoveryActions::effectiveRecommendedBookIds() const
{
    const QStringList local = m_hooks.localRecommendedBookIds
        ? m_hooks.localRecommendedBookIds(m_controller.books(), m_controller.categories())
        : QStringList {};
    return effectiveRecommendedBookIds(m_controller.recommendedBookIds(), local);
}

// Tells only whether the controller is disposed; the object itself must still exist, which callers
// check first after an await.
bool HomeDiscoveryActions::mounted() const
{
    return !m_controller.isDisposed();
}

// Starts the refresh and does not wait for it.
void HomeDiscoveryActions::refresh()
{
    GlobalErrorHandler::startGuarded(m_controller.triggerRefresh());
}

void HomeDiscoveryActions::reloadAndRefresh()
{
    if (m_hooks.loadContinueBooks)
        m_hooks.loadContinueBooks();
    refresh();
}

// Without destinations it completes at once and reloads nothing. Otherwise the task ends after the
// shelf has closed and the reload has been started.
QCoro::Task<> HomeDiscoveryActions::openBookshelf(BookshelfOpening opening)
{
    if (!m_destinations)
        co_return;
    QPointer self = this;
    QCoro::Task<> showing = m_destinations->openBookshelf(std::move(opening));
    co_await std::move(showing);
    if (self && mounted())
        reloadAndRefresh();
}

QCoro::Task<> HomeDiscoveryActions::openCatalog()
{
    // The page's own openers never start a bulk download.
    return openBookshelf(BookshelfOpening {.autoDownloadAll = false, .categories = m_controller.categories()});
}

// Limits the shelf to downloaded books and passes no categories, unlike the catalog.
QCoro::Task<> HomeDiscoveryActions::openMyBooks()
{
    return openBookshelf(
        BookshelfOpening {.downloadedOnly = true, .title = HomeDiscoveryTexts::myBooksTitle, .autoDownloadAll = false});
}

QCoro::Task<> HomeDiscoveryActions::openShelf(QString title, QList<BookCategory> categories)
{
    // The ids are collected before the category list is moved into the opening below.
    QSet<QString> ids;
    for (const BookCategory &category : categories)
        ids.insert(category.id);
    return openBookshelf(BookshelfOpening {
        .categoryIds = ids, .title = title, .autoDownloadAll = false, .categories = std::move(categories)});
}

// Hands over the article row as it stands now; the return only refreshes, since continue reading
// is not reloaded here.
QCoro::Task<> HomeDiscoveryActions::openAllArticles()
{
    if (!m_destinations)
        co_return;
    QPointer self = this;
    QCoro::Task<> showing = m_destinations->openSpecialArticles(u"general"_s, m_controller.articles());
    co_await std::move(showing);
    if (self && mounted())
        refresh();
}

QCoro::Task<> HomeDiscoveryActions::openAllStories()
{
    if (!m_destinations)
        co_return;
    QPointer self = this;
    QCoro::Task<> showing = m_destinations->openSpecialArticles(u"story"_s, m_controller.storyArticles());
    co_await std::move(showing);
    if (self && mounted())
        refresh();
}

QCoro::Task<> HomeDiscoveryActions::openArticle(ArticleModel article, std::optional<QString> recommendationSource)
{
    // Tracking comes before the destinations check, so an open is recorded even when no screen can
    // be shown. It must also precede the move of the article below. Without a given source,
    // "home_open" is recorded.
    if (m_hooks.trackArticleOpen)
        GlobalErrorHandler::startGuarded(
            m_hooks.trackArticleOpen(article, recommendationSource.value_or(kArticleSource)));
    if (!m_destinations)
        co_return;
    QPointer self = this;
    QCoro::Task<> showing = m_destinations->openArticle(std::move(article));
    co_await std::move(showing);
    if (self && mounted())
        refresh();
}

// Names the discovery view as the source, whereas a book opened from a search hit passes none.
QCoro::Task<> HomeDiscoveryActions::openDiscoveryBook(BookModel book)
{
    return openCheckedBook(std::move(book), kBookSource);
}

// Overwrites the book's flag and progress with freshly read values; where a hook is missing, the
// book keeps the value it came with. An error from either hook ends the task before anything
// opens.
QCoro::Task<> HomeDiscoveryActions::openCheckedBook(BookModel book, std::optional<QString> source)
{
    QPointer self = this;
    const QString id = book.id;
    if (m_hooks.checkBookDownloaded) {
        QCoro::Task<bool> checking = m_hooks.checkBookDownloaded(id);
        book.isDownloaded = co_await std::move(checking);
        // Only self matters between the reads, because the next step uses m_hooks; whether the
        // page is still there is checked once, just before opening.
        if (!self)
            co_return;
    }
    if (m_hooks.readingProgress) {
        QCoro::Task<double> reading = m_hooks.readingProgress(id);
        book.readingProgress = co_await std::move(reading);
        if (!self)
            co_return;
    }
    if (!mounted())
        co_return;
    QCoro::Task<> opening = m_controller.openBook(std::move(book), std::move(source));
    co_await std::move(opening);
}

// The lists are taken at the time of the call, so later changes to the home rows do not reach an
// open search. The callbacks hold a QPointer because the search may keep them longer than this
// object lives.
UnifiedSearchOpening HomeDiscoveryActions::searchOpening()
{
    UnifiedSearchOpening opening {.books = m_controller.books(),
        .articles = m_controller.articleFeed().visibleHomeArticleSeeds(),
        .hiddenArticleIds = m_controller.hiddenHomeArticleIds()};
    // A hit opens as the page's own cards do, with the same bookkeeping; nothing once the page is gone.
    opening.openBook = [self = QPointer(this)](BookModel book) {
        if (self && self->mounted())
            GlobalErrorHandler::startGuarded(self->openCheckedBook(std::move(book), std::nullopt));
    };
    // Passes no source, so a hit is tracked as "home_open", and closing the article refreshes the
    // home page.
    opening.openArticle = [self = QPointer(this)](ArticleModel article) {
        if (self && self->mounted())
            GlobalErrorHandler::startGuarded(self->openArticle(std::move(article)));
    };
    return opening;
}

QCoro::Task<> HomeDiscoveryActions::openUnifiedSearch()
{
    if (!m_destinations)
        co_return;
    QPointer self = this;
    QCoro::Task<> showing = m_destinations->openUnifiedSearch(searchOpening());
    co_await std::move(showing);
    // No refresh is started here; an article opened from a hit starts its own when it closes.
    if (self && mounted() && m_hooks.loadContinueBooks)
        m_hooks.loadContinueBooks();
}

QCoro::Task<> HomeDiscoveryActions::openAuthor(QString authorName)
{
    // A blank name opens nothing. Nothing follows the await, so no QPointer is needed here.
    const QString name = authorName.trimmed();
    if (!m_destinations || name.isEmpty())
        co_return;
    QCoro::Task<> showing = m_destinations->openAuthorProfile(name);
    co_await std::move(showing);
}
