#pragma once

#include "app/models/articles/article_model.h"
#include "app/models/books/book_category_model.h"
#include "app/models/books/book_model.h"
#include "app/models/home/banner_item.h"
#include "app/models/progress/continue_reading_item.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <optional>

// The offline home snapshot as the home page reads it; the empty record has no time and empty lists.
struct HomeSnapshotData {
    std::optional<QDateTime> generatedAt {};
    QList<BannerItem> banners {};
    QList<BookCategory> categories {};
    QList<BookModel> books {};
    QList<ArticleModel> articles {};
    QList<ArticleModel> authorArticles {};
    QList<ArticleModel> storyArticles {};
    QList<ArticleModel> currentAffairsArticles {};
    QList<ContinueReadingItem> continueReading {};
    QStringList recommendedBookIds {};
    QStringList recommendedArticleIds {};

    // The four article lists in order, merged by trimmed identifier (earlier record first), empty identifiers
    // dropped, in order of first appearance.
    QList<ArticleModel> allArticles() const;
};
