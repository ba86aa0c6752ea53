#pragma once

#include "app/models/articles/article_model.h"
#include "app/models/offline_snapshots/home_snapshot_data.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// What the related section of an article shows.
struct RelatedArticlesState {
    bool isLoading = false;
    // At most three.
    QList<ArticleModel> articles {};
    // Shown instead of the list; none while searching or when articles were found.
    std::optional<QString> message {};
    // Trimmed identifier of the article searched; answers for another are dropped.
    QString articleId {};
};

// Up to three related articles of the open article's family, for the reader. First way: the server's next-to-read
// records of the same family, topped up from a list of 120 by a local similarity score. When that fails, the list
// alone; when that fails too, the offline home preview ranked by the reader's interests, then scored. Owned by
// one reader; an answer for an article other than the one now searched, or after the owner is gone, is dropped.
class RelatedArticles {
public:
    static constexpr int kMaxRelated = 3;
    static constexpr int kListTake = 120;

    struct Sources {
        // At most three records after the article, from the server or its cache; never throws by itself.
        std::function<QCoro::Task<QList<ArticleModel>>(QString articleId)> nextToRead;
        // The newest articles without content.
        std::function<QCoro::Task<QList<ArticleModel>>(int take)> articles;
        std::function<QCoro::Task<>()> loadInterests;
        std::function<QCoro::Task<HomeSnapshotData>()> homePreview;
        // The ids the reader's interests prefer among these articles, best first.
        std::function<QStringList(const QList<ArticleModel> &)> preferredIds;
    };

    // onChanged: called after every change of state() that the owner shows.
    RelatedArticles(Sources sources, std::function<void()> onChanged = {});
    ~RelatedArticles();
    RelatedArticles(const RelatedArticles &) = delete;
    RelatedArticles &operator=(const RelatedArticles &) = delete;

    const RelatedArticlesState &state() const;

    // Starts the search afresh: the section empties and shows its progress at once. A blank id does nothing.
    QCoro::Task<> load(ArticleModel article);

    static QList<ArticleModel> filterToSameFamily(const ArticleModel &article, const QList<ArticleModel> &articles);
    // Up to three candidates of the same family, active, not the article: best score first, then latest, then most
    // viewed; those that share anything before those that share nothing.
    static QList<ArticleModel> select(const ArticleModel &article, const QList<ArticleModel> &candidates);
    // The recommended ones first, then the selected ones, without the open article or repeats; at most three.
    static QList<ArticleModel> merge(
        const QString &articleId, const QList<ArticleModel> &selected, const QList<ArticleModel> &recommended);
    static int similarity(const ArticleModel &article, const ArticleModel &candidate);
    static int countSharedTokens(const QStringList &first, const QStringList &second);
    // The category name and type, else the first two tags, joined with " • ".
    static QString meta(const ArticleModel &article);

private:
    struct Shared;
    enum class Failure { NoneFound, LoadFailed };
    static QCoro::Task<> search(std::shared_ptr<Shared> shared, ArticleModel article, QString id);
    static void apply(Shared &shared, const QString &id, QList<ArticleModel> articles, Failure emptyMessage);

    std::shared_ptr<Shared> m_shared;
};
