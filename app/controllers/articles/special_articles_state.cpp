/*
 * Fills the article grid in stages and keeps it usable while loads run or fail. start shows the
 * given articles, then initializeArticles waits for the interest profile, adds offline articles
 * and loads the first page, which may start a background loop for the rest. New articles are
 * merged by identifier, filtered by family and sorted by date before show stores them and derives
 * the display order. After a wait, the coroutines check that the object still exists and is not
 * disposed of, and network loads also check their generation, before they touch the state.
 */
#include "app/controllers/articles/special_articles_state.h"

#include "app/controllers/articles/article_reader_texts.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/recommendations/recommendation_service.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <algorithm>
#include <exception>

namespace {

qint64 listDateMillis(const ArticleModel &article)
{
    // The created time stands in just for a missing published time. A published time that is
    // present but unreadable gives 0 instead.
    const std::optional<QString> &text = article.publishedAt ? article.publishedAt : article.createdAt;
    if (!text)
        return 0;
    const QDateTime parsed = QDateTime::fromString(text->trimmed(), Qt::ISODateWithMs);
    return parsed.isValid() ? parsed.toMSecsSinceEpoch() : 0;
}

QCoro::Task<> runQuietly(QCoro::Task<> task)
{
    // Prefetching is optional, so a standard exception is logged here and does not reach the code
    // that started the task.
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        qWarning("Special articles: prefetch failed: %s", error.what());
    }
}

} // namespace

SpecialArticlesState::SpecialArticlesState(
    Sources sources, QList<ArticleModel> initialArticles, QString family, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_family(ArticleModel::normalizeArticleFamilyKey(family))
    , m_allArticles(std::move(initialArticles))
{
}

SpecialArticlesState::~SpecialArticlesState()
{
    dispose();
}

void SpecialArticlesState::dispose()
{
    // The destructor calls this too, so the flag keeps the sources from being closed twice after
    // an explicit disposal.
    if (m_disposed)
        return;
    m_disposed = true;
    ++m_generation;
    if (m_sources.dispose)
        m_sources.dispose();
}

QString SpecialArticlesState::screenTitle() const
{
    if (m_family == ArticleModel::kStoryFamily)
        return ArticleReaderTexts::storiesTitle;
    if (m_family == ArticleModel::kCurrentAffairsFamily)
        return ArticleReaderTexts::currentAffairsTitle;
    return ArticleReaderTexts::articlesTitle;
}

QString SpecialArticlesState::emptyMessage() const
{
    if (m_family == ArticleModel::kStoryFamily)
        return ArticleReaderTexts::noStories;
    if (m_family == ArticleModel::kCurrentAffairsFamily)
        return ArticleReaderTexts::noCurrentAffairs;
    return ArticleReaderTexts::noArticles;
}

QList<ArticleModel> SpecialArticlesState::sortByDate(QList<ArticleModel> articles)
{
    // A stable sort keeps articles with equal times in their incoming order, so undated ones do
    // not change places between redraws.
    std::stable_sort(articles.begin(), articles.end(),
        [](const ArticleModel &a, const ArticleModel &b) { return listDateMillis(a) > listDateMillis(b); });
    return articles;
}

QList<ArticleModel> SpecialArticlesState::filterByFamily(const QList<ArticleModel> &articles) const
{
    QList<ArticleModel> kept;
    for (const ArticleModel &article : articles) {
        if (article.belongsToArticleFamily(m_family))
            kept.append(article);
    }
    return kept;
}

QList<ArticleModel> SpecialArticlesState::sortForDisplay(const QList<ArticleModel> &articles) const
{
    QList<ArticleModel> sorted = articles;
    std::stable_sort(sorted.begin(), sorted.end(), [](const ArticleModel &a, const ArticleModel &b) {
        const bool specialA = a.isSpecialArticle();
        const bool specialB = b.isSpecialArticle();
        if (specialA != specialB)
            return specialA;
        return listDateMillis(a) > listDateMillis(b);
    });
    // The first two places are fixed, so with fewer than three articles there is nothing left to
    // rank.
    if (sorted.size() < 3)
        return sorted;
    // Identifiers from the snapshot come first, and local recommendations are added behind them
    // without duplicates.
    QStringList ids = m_recommendedIds;
    if (m_sources.localRecommendedArticleIds) {
        for (const QString &id : m_sources.localRecommendedArticleIds(sorted)) {
            if (!ids.contains(id))
                ids.append(id);
        }
    }
    if (ids.isEmpty())
        return sorted;
    // The first two keep their places.
    QList<ArticleModel> ordered = sorted.mid(0, 2);
    ordered.append(RecommendationService::rankArticlesByRecommendationIds(sorted.mid(2), ids));
    return ordered;
}

QList<ArticleModel> SpecialArticlesState::mergeById(
    const QList<ArticleModel> &current, const QList<ArticleModel> &incoming)
{
    QList<ArticleModel> merged;
    // Maps an identifier to its index in the merged list, so a repeated article is combined where
    // it first stood. With a, b merged with b, c the result is a, b, c, where b combines both
    // copies.
    QHash<QString, qsizetype> positions;
    for (const QList<ArticleModel> *list : {&current, &incoming}) {
        for (const ArticleModel &article : *list) {
            const QString id = article.id.trimmed();
            if (id.isEmpty())
                continue;
            const auto found = positions.constFind(id);
            if (found == positions.constEnd()) {
                positions.insert(id, merged.size());
                merged.append(article);
            } else {
                merged[*found] = ArticleModel::mergeDuplicates(merged[*found], article);
            }
        }
    }
    return merged;
}

QSizeF SpecialArticlesState::cellSize(double availableWidth)
{
    // For a width of 332 the inner width is 300, a cell is 144 wide, and its height is 81 for the
    // picture plus 160, so 241. Below 44 the cell width stays at 0 instead of turning negative.
    const double inner = std::max(0.0, availableWidth - 32.0);
    const double width = std::max(0.0, (inner - 12.0) / 2.0);
    return QSizeF(width, width / (16.0 / 9.0) + 160.0);
}

void SpecialArticlesState::show(QList<ArticleModel> all)
{
    // Stores the list before the display order is derived from it. Callers emit changed themselves
    // once their flags are set as well.
    m_allArticles = std::move(all);
    m_displayArticles = sortForDisplay(m_allArticles);
}

void SpecialArticlesState::startPrefetch(int detailLimit, int poolSize)
{
    if (m_sources.prefetch)
        GlobalErrorHandler::startGuarded(runQuietly(m_sources.prefetch(detailLimit, m_displayArticles, poolSize)));
}

void SpecialArticlesState::start()
{
    // Without given articles the loading flag keeps its initial true until a later stage has
    // something to show or fails.
    if (!m_allArticles.isEmpty()) {
        // The grid shows at once, even when none of them belongs to the family.
        show(sortByDate(filterByFamily(m_allArticles)));
        m_isLoading = false;
        emit changed();
    }
    GlobalErrorHandler::startGuarded(initializeArticles());
}

QCoro::Task<> SpecialArticlesState::initializeArticles()
{
    QPointer self = this;
    // Awaited before further lists are shown, because the display order asks for local
    // recommendations. A failure is logged and loading goes on.
    if (m_sources.ensureInterestLoaded) {
        try {
            QCoro::Task<> loading = m_sources.ensureInterestLoaded();
            co_await std::move(loading);
        } catch (const std::exception &error) {
            qWarning("Special articles: interest profile failed: %s", error.what());
        }
    }
    // The object may have been destroyed during the wait, so self is tested before the member.
    if (!self || m_disposed)
        co_return;
    QCoro::Task<> hydrating = hydrateFromOfflineSnapshot();
    co_await std::move(hydrating);
    if (!self || m_disposed)
        co_return;
    if (!m_displayArticles.isEmpty())
        startPrefetch(8, 100);
    // The indicator is asked for when the grid is still empty; otherwise the refresh runs behind
    // the articles on view.
    QCoro::Task<> loading = loadFromNetwork(m_displayArticles.isEmpty());
    co_await std::move(loading);
}

QCoro::Task<> SpecialArticlesState::hydrateFromOfflineSnapshot()
{
    QPointer self = this;
    try {
        HomeSnapshotData snapshot;
        if (m_sources.readHomePreview) {
            QCoro::Task<HomeSnapshotData> reading = m_sources.readHomePreview();
            snapshot = co_await std::move(reading);
        }
        QList<ArticleModel> offline = snapshot.allArticles();
        // The full snapshot is read just when the preview holds no articles. The object is checked
        // first, because reading the preview may have suspended.
        if (offline.isEmpty() && self && !m_disposed && m_sources.readHomeSnapshot) {
            QCoro::Task<HomeSnapshotData> reading = m_sources.readHomeSnapshot();
            snapshot = co_await std::move(reading);
            offline = snapshot.allArticles();
        }
        if (!self || m_disposed || (offline.isEmpty() && m_allArticles.isEmpty()))
            co_return;
        const QList<ArticleModel> merged = mergeById(m_allArticles, offline);
        // Has to happen before show, which ranks by these identifiers. A set that is already
        // present is kept.
        if (!snapshot.recommendedArticleIds.isEmpty() && m_recommendedIds.isEmpty())
            m_recommendedIds = snapshot.recommendedArticleIds;
        QList<ArticleModel> listed = filterByFamily(sortByDate(merged));
        // Nothing of this family was found, so the grid and the loading flag stay as they are for
        // the network load to settle.
        if (listed.isEmpty())
            co_return;
        show(std::move(listed));
        m_isLoading = false;
        m_errorMessage.reset();
        emit changed();
    } catch (const std::exception &error) {
        qWarning("Special articles: offline hydration failed: %s", error.what());
    }
}

QCoro::Task<> SpecialArticlesState::loadFromNetwork(bool showIndicator)
{
    QPointer self = this;
    // Taking a new number makes any earlier load stale; it notices this after its next wait and
    // leaves.
    const quint64 generation = ++m_generation;
    if (showIndicator)
        m_isLoading = true;
    // A background load that has become stale returns without clearing this flag, so the new load
    // does it.
    m_isLoadingMore = false;
    m_errorMessage.reset();
    emit changed();
    try {
        QCoro::Task<QList<ArticleModel>> fetching = m_sources.fetchArticles(kFirstPage, 0, m_family);
        const QList<ArticleModel> page = co_await std::move(fetching);
        if (!self || !isCurrent(generation))
            co_return;
        // Merging with the present list keeps offline articles that the first page does not
        // contain.
        show(sortByDate(filterByFamily(mergeById(m_allArticles, page))));
        m_isLoading = false;
        m_isLoadingMore = false;
        m_errorMessage.reset();
        emit changed();
        startPrefetch(10, 120);
        // A full page of 16 suggests that more follow, while 15 ends the loading here. The raw
        // page size is passed on, since the back end's skip counts what it sent, not what the
        // family filter kept.
        if (page.size() >= kFirstPage && m_allArticles.size() < kMaxArticles)
            GlobalErrorHandler::startGuarded(loadRemainingInBackground(int(page.size()), generation));
    } catch (const std::exception &error) {
        qWarning("Special articles: first page failed: %s", error.what());
        if (!self || !isCurrent(generation))
            co_return;
        m_isLoading = false;
        m_isLoadingMore = false;
        // With articles on view the failure is just logged; the message is set when the grid would
        // otherwise be empty.
        if (m_displayArticles.isEmpty())
            m_errorMessage = ArticleReaderTexts::listLoadFailed;
        emit changed();
    }
}

QCoro::Task<> SpecialArticlesState::loadRemainingInBackground(int fetched, quint64 generation)
{
    QPointer self = this;
    if (!isCurrent(generation))
        co_return;
    m_isLoadingMore = true;
    emit changed();
    while (true) {
        const qsizetype listed = m_allArticles.size();
        if (listed >= kMaxArticles)
            break;
        // Asks for no more than the room left: with 190 articles listed it takes 10 instead of 40.
        const int take = int(std::min<qsizetype>(kNextPage, kMaxArticles - listed));
        QList<ArticleModel> page;
        try {
            QCoro::Task<QList<ArticleModel>> fetching = m_sources.fetchArticles(take, fetched, m_family);
            page = co_await std::move(fetching);
        } catch (const std::exception &error) {
            qWarning("Special articles: a further page failed: %s", error.what());
            if (!self || !isCurrent(generation))
                co_return;
            // Leaves the loop rather than the function, so the flag below is still cleared and the
            // articles loaded so far remain.
            break;
        }
        if (!self || !isCurrent(generation))
            co_return;
        if (page.isEmpty())
            break;
        const QList<ArticleModel> merged = mergeById(m_allArticles, page);
        if (merged.size() == m_allArticles.size())
            break; // nothing new: the back end repeats itself
        show(sortByDate(filterByFamily(merged)));
        emit changed();
        // Advances by the articles received, even if few were new: after 16, a page of 40 moves
        // the next skip to 56. Counting the kept ones would request the same articles again.
        fetched += int(page.size());
        // A page shorter than requested is taken as the last one.
        if (page.size() < take)
            break;
    }
    // A stale load must leave the flag alone, as it may now belong to a newer one.
    if (self && isCurrent(generation)) {
        m_isLoadingMore = false;
        emit changed();
    }
}
