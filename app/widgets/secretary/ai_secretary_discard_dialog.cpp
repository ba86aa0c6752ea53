/*
 * Builds a modal question with two flat buttons and turns the answer into a bool for a waiting
 * coroutine. The buttons map straight onto QDialog's reject and accept, so the builder keeps no
 * state of its own. The asking function opens that dialog without blocking the event loop,
 * suspends until it finishes and then disposes of it.
 */
#include "app/widgets/secretary/ai_secretary_discard_dialog.h"

#include "app/controllers/secretary/ai_secretary_screen_texts.h"
#include "app/widgets/kit/dialog_finished.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QDialog *buildAiSecretaryDiscardDialog(QWidget *parent)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(u"ai-secretary-discard-dialog"_s);
    dialog->setModal(true);
    auto *layout = new QVBoxLayout(dialog);
    auto *title = new QLabel(dialog);
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    title->setFont(font);
    ScriptTexts::setText(title, AiSecretaryTexts::discardTitle);
    auto *text = new QLabel(dialog);
    text->setWordWrap(true);
    ScriptTexts::setText(text, AiSecretaryTexts::discardText);
    layout->addWidget(title);
    layout->addWidget(text);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *stay = new QPushButton(dialog);
    stay->setObjectName(u"ai-secretary-discard-stay"_s);
    stay->setFlat(true);
    ScriptTexts::setText(stay, AiSecretaryTexts::stayOnPage);
    auto *leave = new QPushButton(dialog);
    leave->setObjectName(u"ai-secretary-discard-leave"_s);
    leave->setFlat(true);
    ScriptTexts::setText(leave, AiSecretaryTexts::discardAndGoOn);
    buttons->addWidget(stay);
    buttons->addWidget(leave);
    layout->addLayout(buttons);
    QObject::connect(stay, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(leave, &QPushButton::clicked, dialog, &QDialog::accept);
    ScriptTexts::refresh(dialog);
    return dialog;
}

QCoro::Task<bool> askAiSecretaryDiscard(QWidget *context)
{
    // Guarded because the dialog is a child of the window and can be destroyed with it during the
    // wait. Without a context it has no parent.
    QPointer<QDialog> dialog = buildAiSecretaryDiscardDialog(context ? context->window() : nullptr);
    ScriptTexts::refresh(dialog);
    dialog->open();
    // Deleted after the answer: a delete-on-close would drop the queued answer and leave the caller waiting.
    const int result = co_await dialogFinished(dialog.data());
    if (dialog)
        dialog->deleteLater();
    // Escape and the window's close button end in reject(), so they count as staying.
    co_return result == QDialog::Accepted;
}
