#pragma once

#include "app/models/articles/article_model.h"
#include "app/models/books/book_category_model.h"
#include "app/models/books/book_model.h"
#include "app/models/home/banner_item.h"

#include <QList>
#include <QStringList>
#include <optional>

// The parts of the home snapshot one save replaces; a part left empty keeps its stored value (article lists may
// still be pruned of articles that another given list now holds).
struct HomeSnapshotUpdate {
    std::optional<QList<BannerItem>> banners {};
    std::optional<QList<BookCategory>> categories {};
    std::optional<QList<BookModel>> books {};
    std::optional<QList<ArticleModel>> articles {};
    std::optional<QList<ArticleModel>> authorArticles {};
    std::optional<QList<ArticleModel>> storyArticles {};
    std::optional<QList<ArticleModel>> currentAffairsArticles {};
    std::optional<QStringList> recommendedBookIds {};
    std::optional<QStringList> recommendedArticleIds {};
};
