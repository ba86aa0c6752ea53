/*
 * Folds the four article lists into one, using a hash from trimmed identifier to position so that
 * a repeat is found by lookup instead of a scan.
 */
#include "app/models/offline_snapshots/home_snapshot_data.h"

#include <QHash>

QList<ArticleModel> HomeSnapshotData::allArticles() const
{
    QList<ArticleModel> merged;
    QHash<QString, qsizetype> positions;
    for (const QList<ArticleModel> *list : {&articles, &authorArticles, &storyArticles, &currentAffairsArticles}) {
        for (const ArticleModel &article : *list) {
            const QString key = article.id.trimmed();
            if (key.isEmpty())
                continue;
            const auto held = positions.constFind(key);
            if (held == positions.cend()) {
                positions.insert(key, merged.size());
                merged.append(article);
            } else {
                // Merging in place keeps first-appearance order: A, B, A gives A, B. Stored
                // positions stay valid because the list only grows at its end.
                merged[*held] = ArticleModel::mergeDuplicates(merged[*held], article);
            }
        }
    }
    return merged;
}
