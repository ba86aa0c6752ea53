#pragma once

#include "app/models/articles/article_model.h"
#include "app/models/books/book_category_model.h"
#include "app/models/books/book_model.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class Destinations;
class HomePageController;
struct BookshelfOpening;
struct UnifiedSearchOpening;

// What the discovery view's controls open from the home page, and the steps the page runs when the pushed screen
// comes back (reload continue reading, refresh). Widget-free; a step after the page is gone does nothing.
class HomeDiscoveryActions : public QObject {
public:
    static inline const QString kBookSource = QStringLiteral("home_discovery");
    static inline const QString kArticleSource = QStringLiteral("home_open");

    struct Hooks {
        // Reloads the continue-reading row.
        std::function<void()> loadContinueBooks;
        std::function<QCoro::Task<bool>(QString bookId)> checkBookDownloaded;
        std::function<QCoro::Task<double>(QString bookId)> readingProgress;
        // Records an article open; never awaited.
        std::function<QCoro::Task<>(ArticleModel article, QString source)> trackArticleOpen;
        // The reader's own interest ids over the home books and categories.
        std::function<QStringList(const QList<BookModel> &, const QList<BookCategory> &)> localRecommendedBookIds;
    };

    HomeDiscoveryActions(
        HomePageController &controller, Destinations *destinations, Hooks hooks, QObject *parent = nullptr);

    // Without local ids the server's list as stored; with them the server's ids then the local ones, trimmed,
    // blanks and repeats left out, in order of first occurrence.
    static QStringList effectiveRecommendedBookIds(const QStringList &server, const QStringList &local);
    QStringList effectiveRecommendedBookIds() const;

    QCoro::Task<> openCatalog();
    QCoro::Task<> openMyBooks();
    QCoro::Task<> openShelf(QString title, QList<BookCategory> categories);
    QCoro::Task<> openAllArticles();
    QCoro::Task<> openAllStories();
    QCoro::Task<> openArticle(ArticleModel article, std::optional<QString> recommendationSource = std::nullopt);
    // Reads the book's downloaded flag and progress, then opens it; the caller does not wait.
    QCoro::Task<> openDiscoveryBook(BookModel book);
    // The search over the page's books and shown articles, without the hidden ones; its hits open as the page's
    // cards do.
    QCoro::Task<> openUnifiedSearch();
    QCoro::Task<> openAuthor(QString authorName);

private:
    // Reads the book's downloaded flag and progress, then opens it under the source (none: by its flag).
    QCoro::Task<> openCheckedBook(BookModel book, std::optional<QString> source);
    UnifiedSearchOpening searchOpening();
    bool mounted() const;
    QCoro::Task<> openBookshelf(BookshelfOpening opening);
    void reloadAndRefresh();
    void refresh();

    HomePageController &m_controller;
    Destinations *m_destinations;
    Hooks m_hooks;
};
