/*
 * Builds a modal editor for a long text and waits for its answer in a coroutine.
 * buildArticleContentDialog() makes the widgets and ties the two buttons to accept and reject;
 * showArticleContentDialog() opens the dialog, suspends until it finishes, then reads the field
 * and disposes of the dialog.
 */
#include "app/widgets/articles/article_content_dialog.h"

#include "app/controllers/articles/article_editor_texts.h"
#include "app/theme/theme_role.h"
#include "app/widgets/kit/dialog_finished.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QDialog *buildArticleContentDialog(QWidget *parent, const QString &current)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(u"article-content-dialog"_s);
    dialog->setModal(true);
    auto *layout = new QVBoxLayout(dialog);
    auto *title = new QLabel(dialog);
    setThemeRole(title, ThemeRole::DialogTitle);
    ScriptTexts::setText(title, ArticleEditorTexts::contentDialogTitle);
    layout->addWidget(title);

    auto *field = new QPlainTextEdit(dialog);
    // showArticleContentDialog() finds the field by this name, so the two strings must stay equal;
    // otherwise applying would answer an empty text.
    field->setObjectName(u"article-content-field"_s);
    field->setPlainText(current);
    field->setPlaceholderText(ArticleEditorTexts::contentDialogHint);
    field->setMinimumWidth(520);
    // Lines wrap at the field's width, so the sideways scroll bar is not needed.
    field->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Up to sixteen lines high; longer text scrolls.
    field->setFixedHeight(QFontMetrics(field->font()).lineSpacing() * 16 + 16);
    layout->addWidget(field);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(dialog);
    cancel->setObjectName(u"article-content-cancel"_s);
    setThemeRole(cancel, ThemeRole::TextButton);
    ScriptTexts::setText(cancel, ArticleEditorTexts::cancel);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto *apply = new QPushButton(dialog);
    apply->setObjectName(u"article-content-apply"_s);
    ScriptTexts::setText(apply, ArticleEditorTexts::apply);
    QObject::connect(apply, &QPushButton::clicked, dialog, &QDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    layout->addLayout(buttons);
    return dialog;
}

QCoro::Task<std::optional<QString>> showArticleContentDialog(QWidget *context, QString current)
{
    // The dialog belongs to the context's window and can be destroyed with it during the wait; the
    // QPointer then turns null. Without a context it has no parent.
    QPointer<QDialog> dialog = buildArticleContentDialog(context ? context->window() : nullptr, current);
    ScriptTexts::refresh(dialog);
    dialog->open();
    const int result = co_await dialogFinished(dialog.data());
    if (!dialog)
        co_return std::nullopt;
    // The text is copied out while the dialog still exists.
    const auto *field = dialog->findChild<QPlainTextEdit *>(u"article-content-field"_s);
    const QString text = field ? field->toPlainText() : QString();
    // Placed before the result check so that a cancelled dialog is released too.
    dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    // A field that was emptied and applied answers an empty string, which differs from the none of
    // a cancel.
    co_return text;
}
