#pragma once

#include "app/controllers/profile/profile_saved_sheet_model.h"
#include "app/models/articles/liked_article_entry.h"

#include <QWidget>
#include <functional>

class QVBoxLayout;

// The content of the profile's liked-articles, saved-items or books-being-read sheet: a header with the count and one
// card per entry, each with a remove button. It works on its own copies; a removal that succeeds drops the entry.
class ProfileCollectionSheet : public QWidget {
public:
    struct Actions {
        // Each completes with true once removed; false leaves the entry.
        std::function<void(LikedArticleEntry, std::function<void(bool)>)> removeLiked;
        std::function<void(SavedArticleEntry, std::function<void(bool)>)> removeSaved;
        std::function<void(BookModel, std::function<void(bool)>)> removeBook;
        std::function<void(QString)> openArticle;
        std::function<void(BookModel)> openBook;
        // The cover of a book card (68 × 96); a plain one when empty.
        std::function<QWidget *(const BookModel &)> makeCover;
    };

    // The liked-articles sheet.
    ProfileCollectionSheet(QList<LikedArticleEntry> liked, Actions actions, QWidget *parent = nullptr);
    // The saved-items sheet.
    ProfileCollectionSheet(ProfileSavedSheetModel saved, Actions actions, QWidget *parent = nullptr);
    // The sheet of books being read.
    ProfileCollectionSheet(QList<BookModel> readingBooks, Actions actions, QWidget *parent = nullptr);

    qsizetype count() const;

private:
    void rebuild();
    QWidget *articleCard(const QString &id, const QString &title, const QString &when, std::optional<qint64> percent,
        bool liked, std::function<void()> remove);
    QWidget *bookCard(const BookModel &book);

    bool m_liked;
    bool m_reading = false;
    QList<LikedArticleEntry> m_likedEntries;
    ProfileSavedSheetModel m_saved;
    Actions m_actions;
    QVBoxLayout *m_list;
    QWidget *m_body = nullptr;
};
