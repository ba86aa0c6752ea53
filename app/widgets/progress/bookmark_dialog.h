#pragma once

#include "app/models/books/book_model.h"
#include "app/models/progress/bookmark_model.h"
#include "app/services/progress/book_bookmarks.h"

#include <QDialog>
#include <QList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class GradientButton;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The dialog in which the reader names a new bookmark of the place they are reading, with an optional note, and
// saves it to the book's bookmarks. Opened by the reader's bookmark button; after a save it hands the book's whole
// list to the callback, closes and says so in a snack bar over the reader.
class BookmarkDialog : public QDialog {
    Q_OBJECT

public:
    using OnSaved = std::function<void(const QList<BookmarkModel> &bookmarks)>;

    // A null store source takes the process's store.
    BookmarkDialog(BookModel book, double scrollPosition, OnSaved onSaved, BookBookmarks::StoreSource store = nullptr,
        QWidget *parent = nullptr);

    // Opens the dialog over `parent`'s window without waiting for it; it deletes itself when closed.
    static BookmarkDialog *showFor(QWidget *parent, BookModel book, double scrollPosition, OnSaved onSaved);

    // The bookmarks the dialog holds: the book's stored ones once read, and the new one after a save.
    QList<BookmarkModel> bookmarks() const { return m_bookmarks.bookmarks(); }
    // Whether a save is running; presses meanwhile are ignored.
    bool isSaving() const { return m_saving; }

    void done(int result) override;

private:
    QWidget *buildCard();
    QCoro::Task<> loadBookmarks();
    void save();
    QCoro::Task<> saveNow();

    BookModel m_book;
    double m_scrollPosition;
    OnSaved m_onSaved;
    BookBookmarks m_bookmarks;
    QLineEdit *m_titleField = nullptr;
    QPlainTextEdit *m_noteField = nullptr;
    QPushButton *m_cancelButton = nullptr;
    GradientButton *m_saveButton = nullptr;
    bool m_saving = false;
    bool m_finished = false;
    std::optional<QCoro::Task<>> m_loading;
    std::optional<QCoro::Task<>> m_save;
};
