/*
 * Lets the user search a list of books and hands the picked one back through a coroutine. Typing
 * runs applyQuery, which rebuilds m_shown from m_books and then the list widget from m_shown, so a
 * row number means the same book in both. A click becomes a row number for choose(), which stores
 * the book and accepts the dialog. showBookPickerDialog opens the dialog, waits for its result,
 * reads the stored book and disposes of the dialog.
 */
#include "app/widgets/articles/book_picker_dialog.h"

#include "app/controllers/articles/article_editor_texts.h"
#include "app/theme/material_icons.h"
#include "app/theme/theme_role.h"
#include "app/widgets/kit/dialog_finished.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

BookPickerDialog::BookPickerDialog(QList<BookModel> books, Filter filter, QWidget *parent)
    : QDialog(parent)
    , m_books(std::move(books))
    , m_filter(std::move(filter))
{
    setObjectName(u"book-picker-dialog"_s);
    setModal(true);
    resize(520, 460);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(this);
    setThemeRole(title, ThemeRole::DialogTitle);
    ScriptTexts::setText(title, ArticleEditorTexts::pickBookTitle);
    layout->addWidget(title);

    m_search = new QLineEdit(this);
    m_search->setObjectName(u"book-picker-search"_s);
    m_search->addAction(materialIconImage(MaterialIcons::search, 20, QColor(0x75, 0x75, 0x75)),
        QLineEdit::LeadingPosition);
    ScriptTexts::setPlaceholder(m_search, ArticleEditorTexts::pickBookHint);
    layout->addWidget(m_search);

    m_stack = new QStackedWidget(this);
    m_list = new QListWidget(m_stack);
    m_list->setObjectName(u"book-picker-list"_s);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->setWordWrap(false);
    m_list->setIconSize(QSize(24, 24));
    m_list->setStyleSheet(u"QListWidget::item { border-bottom: 1px solid rgba(0,0,0,0.08); padding: 6px 2px; }"_s);
    auto *empty = new QLabel(m_stack);
    empty->setObjectName(u"book-picker-empty"_s);
    empty->setAlignment(Qt::AlignCenter);
    ScriptTexts::setText(empty, ArticleEditorTexts::noBookFound);
    // The order of these two calls fixes the page numbers that applyQuery uses: 0 is the list and
    // 1 is the empty notice.
    m_stack->addWidget(m_list);
    m_stack->addWidget(empty);
    layout->addWidget(m_stack, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(this);
    cancel->setObjectName(u"book-picker-cancel"_s);
    setThemeRole(cancel, ThemeRole::TextButton);
    ScriptTexts::setText(cancel, ArticleEditorTexts::cancel);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(m_search, &QLineEdit::textChanged, this, &BookPickerDialog::applyQuery);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { choose(m_list->row(item)); });
    // Fills the list for the first time, as textChanged does not fire until the user types. It
    // runs last because it needs the list and the stack.
    applyQuery({});
}

void BookPickerDialog::applyQuery(const QString &text)
{
    const QString query = text.trimmed().toLower();
    m_shown.clear();
    for (const BookModel &book : m_books) {
        // Without a filter every book is shown, whatever was typed.
        if (!m_filter || m_filter(book, query))
            m_shown.append(book);
    }
    m_list->clear();
    const QIcon icon = materialIconImage(MaterialIcons::menuBook, 24, QColor(0x2F, 0x65, 0x4B));
    for (const BookModel &book : m_shown) {
        // The transform changes only the label. The filter and the returned book keep the title as
        // it was given.
        QString label = ZazeTextTransformer::transform(this, book.title);
        const QString author = book.author.value_or(QString()).trimmed();
        // A missing author, or one made only of spaces, leaves a row with just the title instead
        // of an empty second line.
        if (!author.isEmpty())
            label += u'\n' + ZazeTextTransformer::transform(this, author);
        m_list->addItem(new QListWidgetItem(icon, label));
    }
    m_stack->setCurrentIndex(m_shown.isEmpty() ? 1 : 0);
}

void BookPickerDialog::choose(int row)
{
    // Ignores a row that is not shown, such as the -1 that QListWidget::row gives for an item it
    // does not hold; the dialog then stays open.
    if (row < 0 || row >= m_shown.size())
        return;
    // Stored before accept(), because finishing the dialog lets the waiting coroutine go on and
    // read it.
    m_chosen = m_shown[row];
    accept();
}

QCoro::Task<std::optional<BookModel>> showBookPickerDialog(
    QWidget *context, QList<BookModel> books, BookPickerDialog::Filter filter)
{
    // The parent window may delete the dialog during the wait. The QPointer then turns null, and
    // the check after the co_await returns no book instead of touching a dead object.
    QPointer<BookPickerDialog> dialog
        = new BookPickerDialog(std::move(books), std::move(filter), context ? context->window() : nullptr);
    ScriptTexts::refresh(dialog);
    dialog->open();
    const int result = co_await dialogFinished(dialog.data());
    if (!dialog)
        co_return std::nullopt;
    std::optional<BookModel> chosen = result == QDialog::Accepted ? dialog->chosen() : std::nullopt;
    // Deletion waits for the event loop, so any dialog code still on the call stack can finish
    // first. The choice was copied out above.
    dialog->deleteLater();
    co_return chosen;
}
