/*
 * Asks for a time of day in a small modal dialog and hands it to the awaiting caller. The
 * coroutine builds the dialog, opens it without blocking and suspends until it finishes; it then
 * reads the field only if the answer was accept and the dialog still exists.
 */
#include "app/widgets/kit/time_picker_dialog.h"

#include "app/widgets/kit/dialog_finished.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

QCoro::Task<std::optional<QTime>> showTimePickerDialog(QWidget *context, TimePickerTexts texts, QTime initial)
{
    // The dialog deletes itself on close and also dies with its parent window, so it is held
    // through a QPointer, which turns null by itself.
    QPointer dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("time-picker-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    auto *layout = new QVBoxLayout(dialog);
    auto *title = new QLabel(dialog);
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    title->setFont(font);
    ScriptTexts::setText(title, texts.title);
    layout->addWidget(title);
    auto *field = new QTimeEdit(initial, dialog);
    field->setObjectName(QStringLiteral("time-picker-field"));
    field->setDisplayFormat(QStringLiteral("HH:mm"));
    QFont fieldFont = field->font();
    fieldFont.setPointSizeF(fieldFont.pointSizeF() * 1.6);
    field->setFont(fieldFont);
    layout->addWidget(field);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(dialog);
    cancel->setObjectName(QStringLiteral("time-picker-cancel"));
    ScriptTexts::setText(cancel, texts.cancel);
    auto *confirm = new QPushButton(dialog);
    confirm->setObjectName(QStringLiteral("time-picker-accept"));
    confirm->setDefault(true);
    ScriptTexts::setText(confirm, texts.confirm);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    ScriptTexts::refresh(dialog);
    dialog->open();
    const int result = co_await dialogFinished(dialog.data());
    // The field is a child of the dialog, so the dialog must be checked before the field is read.
    if (result != QDialog::Accepted || !dialog)
        co_return std::nullopt;
    // The answer keeps hours and minutes alone: a field holding 14:35:50 gives 14:35:00.
    const QTime picked = field->time();
    co_return QTime(picked.hour(), picked.minute());
}
