/*
 * Shows the cache figures over two buttons and turns the user's choice into a bool that a
 * coroutine can wait for. The buttons only accept or reject the dialog; ask opens it, waits for it
 * to finish and compares the result with Accepted. Nothing is cleared here, that is left to the
 * caller on true.
 */
#include "app/widgets/bookshelf/bookshelf_cache_dialog.h"

#include "app/controllers/bookshelf/bookshelf_texts.h"
#include "app/theme/theme_role.h"
#include "app/widgets/kit/dialog_finished.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

BookshelfCacheDialog::BookshelfCacheDialog(std::optional<ImageCacheStats> stats, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"bookshelf-cache-dialog"_s);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(8);
    auto *title = ScriptTexts::label(this, BookshelfTexts::cacheTitle, 1.2, true);
    setThemeRole(title, ThemeRole::DialogTitle);
    layout->addWidget(title);
    const QString missing = BookshelfTexts::missingValue;
    // Without statistics the three lines still appear, with the placeholder in front of the same
    // units.
    const QStringList lines {
        BookshelfTexts::cacheSizePrefix + (stats ? stats->totalSizeMB : missing) + u" MB"_s,
        BookshelfTexts::cacheFilesPrefix + (stats ? QString::number(stats->fileCount) : missing),
        BookshelfTexts::cacheUsagePrefix + (stats ? stats->usagePercentage : missing) + u"%"_s,
    };
    const QStringList names {u"bookshelf-cache-size"_s, u"bookshelf-cache-files"_s, u"bookshelf-cache-usage"_s};
    // Names are matched to lines by index, so a new figure needs an entry in both lists at the
    // same place.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        auto *line = ScriptTexts::label(this, lines.at(i));
        line->setObjectName(names.at(i));
        layout->addWidget(line);
    }
    layout->addSpacing(10);
    auto *note = ScriptTexts::label(this, BookshelfTexts::cacheNote, 0.85);
    note->setStyleSheet(u"color: #8A8A8A;"_s);
    layout->addWidget(note);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *clear = new QPushButton(this);
    clear->setObjectName(u"bookshelf-cache-clear"_s);
    setThemeRole(clear, ThemeRole::TextButton);
    ScriptTexts::setText(clear, BookshelfTexts::cacheClear);
    auto *close = new QPushButton(this);
    close->setObjectName(u"bookshelf-cache-close"_s);
    setThemeRole(close, ThemeRole::TextButton);
    ScriptTexts::setText(close, BookshelfTexts::cacheClose);
    buttons->addWidget(clear);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(clear, &QPushButton::clicked, this, &QDialog::accept);
    // Escape also rejects a QDialog, so it counts as not clearing.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

QCoro::Task<bool> BookshelfCacheDialog::ask(QWidget *context, std::optional<ImageCacheStats> stats)
{
    QPointer<BookshelfCacheDialog> dialog
        = new BookshelfCacheDialog(std::move(stats), context ? context->window() : nullptr);
    // The dialog deletes itself once closed, so after the wait only the result is read, not the
    // dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    ScriptTexts::refresh(dialog);
    // open() returns at once, unlike exec(), so the coroutine waits without a nested event loop.
    dialog->open();
    const int result = co_await dialogFinished(dialog.data());
    co_return result == QDialog::Accepted;
}
