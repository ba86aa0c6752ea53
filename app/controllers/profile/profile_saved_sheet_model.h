#pragma once

#include "app/models/articles/saved_article_entry.h"
#include "app/models/books/book_model.h"

#include <QList>

// The saved-items sheet's own copies of the downloaded books and saved articles, taken when it opens; removals
// change these copies (and the screen's lists), nothing else refreshes an open sheet.
class ProfileSavedSheetModel {
public:
    enum class Section { Books, Articles };

    ProfileSavedSheetModel(QList<BookModel> books, QList<SavedArticleEntry> articles);

    const QList<BookModel> &books() const { return m_books; }
    const QList<SavedArticleEntry> &articles() const { return m_articles; }
    // The header's number: books and articles left.
    qsizetype count() const { return m_books.size() + m_articles.size(); }
    // The sections that still have entries, books first.
    QList<Section> sections() const;

    void removeBook(const QString &bookId);
    void removeArticle(const QString &articleId);

private:
    QList<BookModel> m_books;
    QList<SavedArticleEntry> m_articles;
};
