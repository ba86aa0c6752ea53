#pragma once

#include "app/models/books/book_model.h"

#include <QDialog>
#include <QList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QListWidget;
class QStackedWidget;

// "Кітап таңдау": a search field over a list of books (title, and the author below it when there is one). A tap
// on a row closes the dialog with that book. The books come sorted; the filter decides which rows show for the
// trimmed, lower-cased query.
class BookPickerDialog : public QDialog {
    Q_OBJECT

public:
    using Filter = std::function<bool(const BookModel &book, const QString &query)>;

    BookPickerDialog(QList<BookModel> books, Filter filter, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    // The books shown now, in order.
    const QList<BookModel> &shownBooks() const { return m_shown; }
    const std::optional<BookModel> &chosen() const { return m_chosen; }
    void choose(int row);

private:
    void applyQuery(const QString &text);

    QList<BookModel> m_books;
    Filter m_filter;
    QList<BookModel> m_shown;
    std::optional<BookModel> m_chosen;
    QLineEdit *m_search = nullptr;
    QListWidget *m_list = nullptr;
    QStackedWidget *m_stack = nullptr;
};

// Opens the picker over the context's window; the chosen book, or none when it was closed without a choice.
QCoro::Task<std::optional<BookModel>> showBookPickerDialog(
    QWidget *context, QList<BookModel> books, BookPickerDialog::Filter filter);
