/*
 * Holds two lists and derives the count and the sections from their current contents, so a removal
 * shows in both at once with nothing else to update.
 */
#include "app/controllers/profile/profile_saved_sheet_model.h"

ProfileSavedSheetModel::ProfileSavedSheetModel(QList<BookModel> books, QList<SavedArticleEntry> articles)
    : m_books(std::move(books))
    , m_articles(std::move(articles))
{
}

QList<ProfileSavedSheetModel::Section> ProfileSavedSheetModel::sections() const
{
    QList<Section> shown;
    if (!m_books.isEmpty())
        shown.append(Section::Books);
    if (!m_articles.isEmpty())
        shown.append(Section::Articles);
    return shown;
}

void ProfileSavedSheetModel::removeBook(const QString &bookId)
{
    // Removes each book with this id; an unknown id changes nothing.
    m_books.removeIf([&](const BookModel &book) { return book.id == bookId; });
}

void ProfileSavedSheetModel::removeArticle(const QString &articleId)
{
    m_articles.removeIf([&](const SavedArticleEntry &entry) { return entry.articleId == articleId; });
}
