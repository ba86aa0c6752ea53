#pragma once

#include "app/models/articles/article_model.h"
#include "app/models/offline_snapshots/home_snapshot_data.h"

#include <QList>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// Every article of one family for the grid of the special articles screen: what the opener handed over and the
// offline home preview at once, then the first page from the back end and further pages in the background up to
// 200 articles. Every network load takes a new generation; a load whose generation is no longer current, or that
// ends after disposal, drops its results. The screen draws what it holds and redraws on `changed`.
class SpecialArticlesState : public QObject {
    Q_OBJECT

public:
    static constexpr int kFirstPage = 16;
    static constexpr int kNextPage = 40;
    static constexpr int kMaxArticles = 200;

    struct Sources {
        // Throws on a failure.
        std::function<QCoro::Task<QList<ArticleModel>>(int take, int skip, QString type)> fetchArticles;
        std::function<QCoro::Task<HomeSnapshotData>()> readHomePreview;
        std::function<QCoro::Task<HomeSnapshotData>()> readHomeSnapshot;
        std::function<QCoro::Task<>()> ensureInterestLoaded;
        std::function<QStringList(const QList<ArticleModel> &articles)> localRecommendedArticleIds;
        // The offline prefetch, started without waiting.
        std::function<QCoro::Task<>(int detailLimit, QList<ArticleModel> seed, int poolSize)> prefetch;
        // Closes what the sources own; called once, when the state is disposed of.
        std::function<void()> dispose;
    };

    SpecialArticlesState(
        Sources sources, QList<ArticleModel> initialArticles, QString family, QObject *parent = nullptr);
    ~SpecialArticlesState() override;

    // Shows the handed-over articles at once and starts the rest without waiting.
    void start();
    QCoro::Task<> initializeArticles();
    QCoro::Task<> hydrateFromOfflineSnapshot();
    QCoro::Task<> loadFromNetwork(bool showIndicator);
    QCoro::Task<> loadRemainingInBackground(int fetched, quint64 generation);
    // Invalidates every running load and closes the sources.
    void dispose();

    const QString &family() const { return m_family; }
    const QList<ArticleModel> &allArticles() const { return m_allArticles; }
    const QList<ArticleModel> &displayArticles() const { return m_displayArticles; }
    const QStringList &recommendedIds() const { return m_recommendedIds; }
    bool isLoading() const { return m_isLoading; }
    bool isLoadingMore() const { return m_isLoadingMore; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    QString screenTitle() const;
    QString emptyMessage() const;

    // Newest first by published, else created time; a missing or unreadable time counts as the epoch.
    static QList<ArticleModel> sortByDate(QList<ArticleModel> articles);
    QList<ArticleModel> filterByFamily(const QList<ArticleModel> &articles) const;
    // Special articles first, each group newest first; with three or more the recommended ones follow the
    // first two.
    QList<ArticleModel> sortForDisplay(const QList<ArticleModel> &articles) const;
    // Merged by trimmed identifier (blank ones dropped), duplicates combined.
    static QList<ArticleModel> mergeById(const QList<ArticleModel> &current, const QList<ArticleModel> &incoming);
    // A grid cell of two columns, 12 apart, 16 from each side: a 16:9 picture and two text blocks.
    static QSizeF cellSize(double availableWidth);

signals:
    void changed();

private:
    void show(QList<ArticleModel> all);
    void startPrefetch(int detailLimit, int poolSize);
    bool isCurrent(quint64 generation) const { return !m_disposed && generation == m_generation; }

    Sources m_sources;
    QString m_family;
    QList<ArticleModel> m_allArticles;
    QList<ArticleModel> m_displayArticles;
    QStringList m_recommendedIds;
    bool m_isLoading = true;
    bool m_isLoadingMore = false;
    std::optional<QString> m_errorMessage;
    quint64 m_generation = 0;
    bool m_disposed = false;
};
