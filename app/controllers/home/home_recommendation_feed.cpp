/*
 * Applies the day's recommendation feed to the shared row state in stages: hidden ids and
 * interests are loaded, the feed is fetched, the books it names but the rows lack are looked up,
 * and then ids and rows are replaced together and announced by one changed(). Until that
 * assignment the feed is merged into local copies, so a run given up halfway leaves the rows
 * unmixed. After each wait the object and the page are checked, and once the feed is in, the owner
 * too. Snapshots and article caching come last because they read the finished rows.
 */
#include "app/controllers/home/home_recommendation_feed.h"

#include "app/controllers/home/home_article_feed.h"
#include "app/controllers/home/home_book_feed.h"
#include "app/controllers/home/home_page_controller.h"
#include "app/services/home/home_article_lists.h"
#include "app/services/home/home_article_rows.h"
#include "app/services/home/home_book_rows.h"

#include <QDebug>
#include <QPointer>

using namespace Qt::StringLiterals;

HomeRecommendationFeed::HomeRecommendationFeed(
    HomePageController &home, const HomePageDependencies &deps, HomeRowsState &rows)
    : m_home(home)
    , m_deps(deps)
    , m_rows(rows)
{
}

QCoro::Task<> HomeRecommendationFeed::refreshHomeRecommendations()
{
    QPointer self = this;
    const HomePageRows &rows = m_deps.rows;
    // The returned set is dropped here: the filtering below reads m_rows.hiddenHomeArticleIds
    // instead.
    QCoro::Task<QSet<QString>> hiding = m_home.articleFeed().loadHiddenHomeArticleIds();
    co_await std::move(hiding);
    // self is tested first, because m_home is itself reached through this object.
    if (!self || m_home.isDisposed())
        co_return;
    if (rows.ensureInterestLoaded) {
        QCoro::Task<> interests = rows.ensureInterestLoaded();
        co_await std::move(interests);
    }
    if (!self || m_home.isDisposed() || !rows.fetchDailyFeed)
        co_return;
    // Noted before the request, so that a feed arriving after an account change can be told apart
    // and dropped.
    const std::optional<QString> owner = m_home.ownerId();
    QCoro::Task<std::optional<RecommendationFeedResult>> fetching = rows.fetchDailyFeed();
    const std::optional<RecommendationFeedResult> feed = co_await std::move(fetching);
    if (!self || m_home.isDisposed() || m_home.ownerId() != owner)
        co_return; // another reader's feed, or the page is gone
    const QSet<QString> &hidden = m_rows.hiddenHomeArticleIds;
    // With no feed the held articles are only put in order again by the ids already known; no ids
    // means no change, and nothing is saved on this path.
    if (!feed) {
        const QStringList ids = m_home.articleFeed().effectiveRecommendedArticleIds();
        if (ids.isEmpty())
            co_return;
        if (!m_rows.articles.isEmpty())
            m_rows.articles = homeArticleRows::orderForHome(m_rows.articles, ids, hidden);
        if (!m_rows.storyArticles.isEmpty())
            m_rows.storyArticles
                = homeArticleRows::orderForFamily(m_rows.storyArticles, ArticleModel::kStoryFamily, ids, hidden);
        emit m_home.changed();
        co_return;
    }
    // An empty list in the feed keeps the ids held before instead of clearing them.
    const QStringList bookIds
        = feed->recommendedBookIds.isEmpty() ? m_rows.recommendedBookIds : feed->recommendedBookIds;
    const QStringList articleIds
        = feed->recommendedArticleIds.isEmpty() ? m_rows.recommendedArticleIds : feed->recommendedArticleIds;
    // Courses come before other media and the first of two equal ids stays: courses [a, b] and
    // media [b, c] give [a, b, c].
    QStringList mediaIds = feed->recommendedCourseIds + feed->recommendedMediaIds;
    mediaIds.removeDuplicates();
    if (mediaIds.isEmpty())
        mediaIds = m_rows.recommendedMediaIds;

    QList<BookModel> books = m_rows.books;
    // Collects each unknown id once, trimmed: with b1 in the rows, the ids "b1", " b2 " and "b2"
    // leave just "b2" to look up.
    QStringList missing;
    for (const QString &id : bookIds) {
        const QString trimmed = id.trimmed();
        const bool known = std::any_of(
            books.cbegin(), books.cend(), [&trimmed](const BookModel &book) { return book.id.trimmed() == trimmed; });
        if (!trimmed.isEmpty() && !known && !missing.contains(trimmed))
            missing.append(trimmed);
    }
    if (!missing.isEmpty() && rows.getBooksByIds) {
        try {
            QCoro::Task<QList<BookModel>> reading = rows.getBooksByIds(missing);
            const QList<BookModel> stored = co_await std::move(reading);
            // Only the object's life matters for the next lines; disposal and owner are tested
            // after the try block, which a failed lookup reaches as well.
            if (!self)
                co_return;
            QList<BookModel> presentable;
            for (const BookModel &book : stored) {
                if (m_home.bookFeed().bookCoverIsPresentable(book))
                    presentable.append(book);
            }
            if (!presentable.isEmpty())
                books = homeBookRows::mergeIncremental(books, presentable);
        } catch (...) {
            // A failed lookup does not end the run: books is still the copy of the row, and the
            // articles can be applied without it.
            qDebug().noquote() << u"[Home] recommended books from the library failed"_s;
        }
    }
    // The lookup may have waited long enough for the page or the owner to change, and this is the
    // last point before m_rows is written.
    if (!self || m_home.isDisposed() || m_home.ownerId() != owner)
        co_return;

    const QList<ArticleModel> feedArticles = feed->articleItemsAsModels();
    using homeArticleRows::filterByFamily;
    // The held articles are filtered here along with the feed's, while the story and current
    // affairs rows are merged as they stand.
    const QList<ArticleModel> general
        = homeArticleLists::mergeArticleLists(filterByFamily(m_rows.articles, ArticleModel::kGeneralFamily, hidden),
            filterByFamily(feedArticles, ArticleModel::kGeneralFamily, hidden));
    const QList<ArticleModel> stories = homeArticleLists::mergeArticleLists(
        m_rows.storyArticles, filterByFamily(feedArticles, ArticleModel::kStoryFamily, hidden));
    const QList<ArticleModel> currentAffairs = homeArticleLists::mergeArticleLists(
        m_rows.currentAffairsArticles, filterByFamily(feedArticles, ArticleModel::kCurrentAffairsFamily, hidden));
    const QStringList effective
        = m_home.articleFeed().effectiveRecommendedArticleIds(articleIds, general + stories + currentAffairs);

    // No wait lies between here and changed(), so the page cannot draw new ids beside old rows.
    m_rows.recommendedBookIds = bookIds;
    m_rows.recommendedArticleIds = articleIds;
    m_rows.recommendedMediaIds = mediaIds;
    // An empty list leaves its row alone, here and in the three cases below.
    if (!books.isEmpty())
        m_rows.books = homeBookRows::orderForHome(books);
    if (!general.isEmpty())
        m_rows.articles = homeArticleRows::orderForHome(general, effective, hidden);
    if (!stories.isEmpty())
        m_rows.storyArticles = homeArticleRows::orderForFamily(stories, ArticleModel::kStoryFamily, effective, hidden);
    if (!currentAffairs.isEmpty()) {
        m_rows.currentAffairsArticles
            = homeArticleRows::orderForFamily(currentAffairs, ArticleModel::kCurrentAffairsFamily, effective, hidden);
    }
    emit m_home.changed();

    HomeSnapshotUpdate update {.authorArticles = QList<ArticleModel>(),
        .recommendedBookIds = m_rows.recommendedBookIds,
        .recommendedArticleIds = m_rows.recommendedArticleIds};
    // Empty rows are not put in the update, so they stay at the update's own defaults.
    if (!m_rows.books.isEmpty())
        update.books = m_rows.books;
    if (!m_rows.articles.isEmpty())
        update.articles = m_rows.articles;
    if (!m_rows.storyArticles.isEmpty())
        update.storyArticles = m_rows.storyArticles;
    if (!m_rows.currentAffairsArticles.isEmpty())
        update.currentAffairsArticles = m_rows.currentAffairsArticles;
    saveHomeSnapshotIfKept(m_deps.rows, std::move(update));
    if (!m_rows.books.isEmpty() && rows.saveBookshelfSnapshot)
        rows.saveBookshelfSnapshot({.books = m_rows.books, .recommendedBookIds = m_rows.recommendedBookIds});
    m_home.articleFeed().cacheThumbnails(m_home.articleFeed().visibleHomeArticleSeeds(), 24);
    m_home.articleFeed().prefetchBodies(12, 120);
}
