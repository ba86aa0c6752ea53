#pragma once

#include "app/models/articles/article_model.h"
#include "app/models/home/banner_item.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class BackgroundSyncServices;
class Clock;

// The article and banner loads of the background sync. Each answers none when its fetches failed, so the stored
// part of the snapshot stays; none of them throws.
namespace backgroundSyncArticles {

inline constexpr std::chrono::seconds kFetchLimit {10};
inline constexpr int kSnapshotListSize = 12;
inline constexpr int kRecentTake = 40;
inline constexpr int kSluggedTake = 8;
inline const QString kAuthorCategorySlug = QStringLiteral("authors-and-books");
// The snapshot's banner colours, by position.
inline const QStringList kBannerPalette = {QStringLiteral("#1c63b7"), QStringLiteral("#177e73"),
    QStringLiteral("#5e6ad2"), QStringLiteral("#e6a23c"), QStringLiteral("#43c8bc")};

// The fetch within 10 s, newest first; none on a failure or time-out. The services stay alive until the fetch
// ends, even when the limit has passed and the run has moved on.
QCoro::Task<std::optional<QList<ArticleModel>>> tryFetchArticles(
    Clock &clock, std::shared_ptr<BackgroundSyncServices> services, QCoro::Task<QList<ArticleModel>> fetch);
// The family's typed articles merged with its part of the 40 newest; the first 12.
QCoro::Task<std::optional<QList<ArticleModel>>> loadFamilyArticlesForSnapshot(
    Clock &clock, std::shared_ptr<BackgroundSyncServices> services, QString family);
// The "authors-and-books" articles merged with the author-category part of the 40 newest; the first 12.
QCoro::Task<std::optional<QList<ArticleModel>>> loadAuthorArticlesForSnapshot(
    Clock &clock, std::shared_ptr<BackgroundSyncServices> services);
// The active sliders in the palette's colours.
QCoro::Task<std::optional<QList<BannerItem>>> loadBannersForSnapshot(std::shared_ptr<BackgroundSyncServices> services);

QList<BannerItem> recolourBanners(const QList<BannerItem> &banners);
QList<ArticleModel> filterArticlesByFamily(const QList<ArticleModel> &articles, const QString &family);
QList<ArticleModel> filterAuthorCategoryArticles(const QList<ArticleModel> &articles);
// Lower-cased, every run of characters outside a-z, 0-9 and the Kazakh Cyrillic letters as one "-", no "-" at
// either end.
QString normalizeArticleCategoryToken(const QString &text);
bool looksLikeAuthorCategoryToken(const QString &token);

} // namespace backgroundSyncArticles
