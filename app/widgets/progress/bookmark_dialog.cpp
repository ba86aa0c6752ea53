/*
 * Builds a dialog with a title field and a note field, and adds the bookmark they describe to the
 * book's list. Opening it starts reading the stored bookmarks; pressing save gathers the fields,
 * waits for the list to be written, then runs the callback, closes the dialog and shows a snack
 * bar on the parent. One flag blocks a second save while the first runs, and another tells a save
 * that resumes after closing to leave the callback and the snack bar out.
 */
#include "app/widgets/progress/bookmark_dialog.h"

#include "app/theme/app_theme.h"
#include "app/theme/discovery_colors.h"
#include "app/theme/display_settings.h"
#include "app/theme/theme_role.h"
#include "app/widgets/kit/discovery_backdrop.h"
#include "app/widgets/kit/discovery_glass.h"
#include "app/widgets/kit/gradient_button.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/progress/bookmark_texts.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

constexpr int kNoteLines = 2;

ZazeText *dialogText(const QString &text, TextStyle style, const QColor &color)
{
    style.color = color;
    auto *label = new ZazeText(text, style);
    return label;
}

} // namespace

BookmarkDialog::BookmarkDialog(
    BookModel book, double scrollPosition, OnSaved onSaved, BookBookmarks::StoreSource store, QWidget *parent)
    : QDialog(parent)
    , m_book(std::move(book))
    , m_scrollPosition(scrollPosition)
    , m_onSaved(std::move(onSaved))
    , m_bookmarks(m_book.id, std::move(store))
{
    setObjectName(QStringLiteral("bookmarkDialog"));
    const DisplaySettings *settings = DisplaySettings::find(this);
    const bool zaze = settings != nullptr && settings->useZaze();
    // A dialog is a window of its own: it takes the reader's direction from the settings, not from its parent.
    setLayoutDirection(zaze ? Qt::RightToLeft : Qt::LeftToRight);
    setWindowTitle(ZazeTextTransformer::transform(this, BookmarkTexts::dialogTitle));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(20, 20, 20, 20);
    pageLayout->addWidget(buildCard());
    column->addWidget(new DiscoveryBackdrop(page));
    setMinimumWidth(400);

    // Has to follow buildCard(), which creates the title field.
    m_titleField->setText(m_book.title + BookmarkTexts::titleSuffix);
    m_loading.emplace(loadBookmarks());
}

QWidget *BookmarkDialog::buildCard()
{
    const bool dark = DiscoveryColors::isDark(this);
    const DiscoveryColors colors(dark);
    const AppTheme &theme = AppTheme::forDarkMode(dark);

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    // Room below the buttons for the save button's shadow, which is drawn inside this box.
    layout->setContentsMargins(0, 0, 0, 18);
    layout->setSpacing(8);
    layout->addWidget(dialogText(BookmarkTexts::dialogTitle, theme.text.titleLarge, colors.text()));
    layout->addSpacing(12);

    layout->addWidget(dialogText(BookmarkTexts::titleLabel, theme.text.labelLarge, colors.secondaryText()));
    m_titleField = new QLineEdit;
    m_titleField->setObjectName(QStringLiteral("bookmarkTitleField"));
    layout->addWidget(m_titleField);
    layout->addSpacing(8);

    layout->addWidget(dialogText(BookmarkTexts::noteLabel, theme.text.labelLarge, colors.secondaryText()));
    m_noteField = new QPlainTextEdit;
    m_noteField->setObjectName(QStringLiteral("bookmarkNoteField"));
    m_noteField->setTabChangesFocus(true);
    // Two lines show; a longer note scrolls inside the field. Measured once the theme's padding and border apply.
    m_noteField->ensurePolished();
    // Two lines of text, the document's margin above and below, and both edges of the frame: a
    // line spacing of 18, a margin of 4 and a frame of 1 would give 36 + 8 + 2 = 46.
    m_noteField->setFixedHeight(kNoteLines * m_noteField->fontMetrics().lineSpacing()
        + int(2 * m_noteField->document()->documentMargin()) + 2 * m_noteField->frameWidth());
    layout->addWidget(m_noteField);
    layout->addSpacing(16);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch();
    m_cancelButton = new QPushButton(ZazeTextTransformer::transform(this, BookmarkTexts::cancel));
    m_cancelButton->setObjectName(QStringLiteral("bookmarkCancelButton"));
    setThemeRole(m_cancelButton, ThemeRole::TextButton);
    m_cancelButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancelButton);
    m_saveButton = new GradientButton([this] { save(); }, new ZazeText(BookmarkTexts::save));
    m_saveButton->setObjectName(QStringLiteral("bookmarkSaveButton"));
    m_saveButton->setFixedWidth(160);
    buttons->addWidget(m_saveButton);
    layout->addLayout(buttons);

    // The bottom padding of 6 and the 18 left inside the content for the shadow add up to the 24
    // of the other sides.
    return new DiscoveryGlass(content, {.padding = {24, 24, 24, 6}, .radius = 28, .blur = true});
}

BookmarkDialog *BookmarkDialog::showFor(QWidget *parent, BookModel book, double scrollPosition, OnSaved onSaved)
{
    auto *dialog = new BookmarkDialog(std::move(book), scrollPosition, std::move(onSaved), nullptr, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Set before show(), since Qt does not apply a change of modality to a window that is already
    // visible.
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
    return dialog;
}

// accept(), reject() and closing the visible window all come through here, so the flag is set
// whichever way the dialog ends. It is set before the base call, which hides the dialog and emits
// its closing signals.
void BookmarkDialog::done(int result)
{
    m_finished = true;
    QDialog::done(result);
}

QCoro::Task<> BookmarkDialog::loadBookmarks()
{
    // The held list lives on past the dialog, so the read may finish after it has gone.
    try {
        co_await m_bookmarks.load();
    } catch (const std::exception &error) {
        // A failed read is logged and goes no further, so the dialog stays open for typing.
        qDebug().noquote() << "[Bookmarks] the stored bookmarks could not be read:" << error.what();
    }
}

void BookmarkDialog::save()
{
    if (m_saving || m_finished)
        return; // the running save stores this bookmark; a second would store it twice
    // Set before the coroutine starts: a QCoro task runs at once up to its first real wait, so a
    // save that ends without waiting clears the flag inside the next call, and setting it
    // afterwards would leave it stuck.
    m_saving = true;
    m_save.emplace(saveNow());
}

QCoro::Task<> BookmarkDialog::saveNow()
{
    // The dialog can be deleted during the wait below, so its members are touched afterwards only
    // once this pointer has been checked.
    QPointer self = this;
    // Both fields are read before the wait, so typing done while the save runs does not alter what
    // is stored. Nothing is trimmed: an empty title falls back to the suggested one, but a single
    // space counts as a title.
    const QString typed = m_titleField->text();
    const QString note = m_noteField->toPlainText();
    const BookmarkModel bookmark {
        .pageNumber = 0,
        .scrollPosition = m_scrollPosition,
        .title = typed.isEmpty() ? m_book.title + BookmarkTexts::titleSuffix : typed,
        .note = note.isEmpty() ? std::nullopt : std::optional<QString>(note),
    };
    QList<BookmarkModel> saved;
    try {
        // Waits for the stored list first: the whole list is written, the earlier bookmarks with it.
        saved = co_await m_bookmarks.add(bookmark);
    } catch (const std::exception &error) {
        // The dialog stays open without a message; the bookmark has left the list, so a new press adds it once.
        qDebug().noquote() << "[Bookmarks] the bookmark could not be stored:" << error.what();
        if (self)
            m_saving = false;
        co_return;
    }
    // If the reader closed the dialog during the write, the bookmark is stored all the same, but
    // nothing is announced.
    if (!self || m_finished)
        co_return;
    // Cleared before the callback, so that isSaving() already answers false there.
    m_saving = false;
    if (m_onSaved)
        m_onSaved(saved);
    // The snack bar goes on the parent because the dialog itself is closing; a dialog without a
    // parent shows none.
    QWidget *context = parentWidget();
    accept();
    if (context != nullptr)
        showInfoSnackBar(context, BookmarkTexts::added, std::nullopt, 4s);
}
