#pragma once

#include "app/models/articles/article_model.h"
#include "app/models/books/book_category_model.h"
#include "app/models/books/book_model.h"
#include "app/models/media/media_book_summary.h"
#include "app/models/progress/book_continue_reading_entry.h"

#include <QDateTime>
#include <QSet>
#include <QStringList>
#include <optional>

// What the home page's rows show: the controller owns it and draws from it, its row loaders fill it.
struct HomeRowsState {
    QList<BookModel> books;
    QList<BookCategory> categories;
    QList<ArticleModel> articles;
    QList<ArticleModel> storyArticles;
    QList<ArticleModel> currentAffairsArticles;
    QList<BookContinueReadingEntry> continueReading;
    QStringList recommendedBookIds;
    QStringList recommendedArticleIds;
    QStringList recommendedMediaIds;
    bool loadingBooks = true;
    bool loadingCategories = true;
    bool loadingArticles = true;
    bool mediaBookSummariesLoading = true;
    QList<MediaBookSummary> mediaBookSummaries;
    // Articles read far enough to leave the rows.
    QSet<QString> hiddenHomeArticleIds;
    std::optional<QDateTime> lastAppliedSnapshotAt;
    bool chinaMode = false;
    std::optional<QString> detectedCountryCode;
    bool preparingOfflineBundle = false;
};
