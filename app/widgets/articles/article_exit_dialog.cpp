#include "app/widgets/articles/article_exit_dialog.h"

#include "app/controllers/articles/article_reader_texts.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kDiscard = 2;
constexpr int kSave = 3;

} // namespace

QCoro::Task<PendingExitAction> showArticleExitDialog(QWidget *context)
{
    QPointer dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setObjectName(u"article-exit-dialog"_s);
    dialog->setModal(true);
    auto *layout = new QVBoxLayout(dialog);
    auto *title = new QLabel(dialog);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    ScriptTexts::setText(title, ArticleReaderTexts::exitTitle);
    auto *text = new QLabel(dialog);
    text->setWordWrap(true);
    ScriptTexts::setText(text, ArticleReaderTexts::exitQuestion);
    layout->addWidget(title);
    layout->addWidget(text);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    const auto add = [&](const QString &name, const QString &label, int answer) {
        auto *button = new QPushButton(dialog);
        button->setObjectName(name);
        ScriptTexts::setText(button, label);
        QObject::connect(button, &QPushButton::clicked, dialog, [dialog, answer] {
            if (dialog)
                dialog->done(answer);
        });
        buttons->addWidget(button);
        return button;
    };
    add(u"article-exit-cancel"_s, ArticleReaderTexts::cancel, QDialog::Rejected);
    add(u"article-exit-discard"_s, ArticleReaderTexts::leaveWithoutSaving, kDiscard);
    QPushButton *save = add(u"article-exit-save"_s, ArticleReaderTexts::save, kSave);
    save->setDefault(true);
    save->setStyleSheet(u"QPushButton { background: #2F654B; color: white; border-radius: 8px; padding: 6px 14px; }"_s);
    layout->addLayout(buttons);
    ScriptTexts::refresh(dialog);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (dialog)
        dialog->deleteLater();
    if (result == kDiscard)
        co_return PendingExitAction::Discard;
    if (result == kSave)
        co_return PendingExitAction::Save;
    co_return PendingExitAction::Cancel;
}
