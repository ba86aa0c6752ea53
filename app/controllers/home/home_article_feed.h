#pragma once

#include "app/controllers/home/home_page_dependencies.h"

#include <QObject>
#include <vector>

class Clock;
class HomePageController;
struct HomeRowsState;

// The home page's three article rows: their loads, the fills from the stored snapshot, the articles read far
// enough to hide, the recommendation order, and the thumbnails and bodies kept for the rows shown.
class HomeArticleFeed : public QObject {
public:
    HomeArticleFeed(HomePageController &home, Clock &clock, const HomePageDependencies &deps, HomeRowsState &rows);

    // The recommended article ids followed by the local interest profile's, for the three rows.
    QStringList effectiveRecommendedArticleIds() const;
    QStringList effectiveRecommendedArticleIds(const QStringList &ids, const QList<ArticleModel> &articles) const;
    // The three rows merged, newest first, one record per article.
    QList<ArticleModel> visibleHomeArticleSeeds() const;

    QCoro::Task<> loadArticles();
    QCoro::Task<> loadStoryArticles();
    QCoro::Task<> loadCurrentAffairsArticles();
    QCoro::Task<QList<ArticleModel>> loadFamilyArticlesBucket(QString family, QString type);
    QCoro::Task<QSet<QString>> loadHiddenHomeArticleIds();
    QCoro::Task<> refreshHomeArticleVisibilityFromLocalProgress();
    QCoro::Task<> hydrateArticlesFromSnapshotIfEmpty();
    QCoro::Task<> applyUpdatedArticleRowsFromSnapshot();

    // Queues one "article-cover:" task per article (the first `limit`, all without one).
    void cacheThumbnails(const QList<ArticleModel> &articles, std::optional<int> limit = std::nullopt);
    // Queues "article-bodies" over the rows shown when it runs.
    void prefetchBodies(int details, int pool);

private:
    QCoro::Task<> cacheThumbnailOf(ArticleModel article, std::shared_ptr<bool> stored);
    QCoro::Task<> awaitThumbnailTasks(std::vector<QCoro::Task<>> tasks, std::shared_ptr<bool> stored);
    QCoro::Task<QList<ArticleModel>> fetchArticlesWithin(
        int take, std::optional<QString> categorySlug, std::optional<QString> type);
    QCoro::Task<> applyFamilyRow(QString family, QString type);

    HomePageController &m_home;
    Clock &m_clock;
    const HomePageDependencies &m_deps;
    HomeRowsState &m_rows;
};
