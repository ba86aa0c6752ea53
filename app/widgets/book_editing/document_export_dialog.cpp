/*
 * Asks for the page format, monochrome printing and margins of a document export. The model holds
 * the values: the controls are filled from it and write each change back, and showError copies its
 * error text into the red line. Confirming asks the model for finished options and closes the
 * dialog only if it returns some. showDocumentExportDialog wraps this in a coroutine that builds
 * and opens the dialog, waits for it to close, reads the result and then deletes it.
 */
#include "app/widgets/book_editing/document_export_dialog.h"

#include "app/models/book_editing/book_editing_texts.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/kit/dialog_finished.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QLabel *note(QWidget *parent, const QString &text)
{
    QLabel *label = ScriptTexts::label(parent, text, 0.9);
    label->setStyleSheet(u"color: #757575;"_s);
    return label;
}

} // namespace

DocumentExportDialog::DocumentExportDialog(
    DocumentExportDialogModel model, QString title, QString confirmLabel, char16_t icon, QWidget *parent)
    : QDialog(parent)
    , m_model(std::move(model))
{
    setObjectName(u"document-export-dialog"_s);
    setModal(true);
    setFixedWidth(460);
    setLayoutDirection(m_model.direction());
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(ScriptTexts::label(this, title, 1.25, true));
    auto *scroll = new QScrollArea(this);
    // Lets the content follow the width of the scroll area. Only the settings and the error line
    // scroll; the title and the buttons are outside and stay in view.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);

    column->addWidget(ScriptTexts::label(content, BookEditingTexts::pageFormat));
    m_format = new QComboBox(content);
    m_format->setObjectName(u"export-format"_s);
    for (BookPdfPagePreset preset : {BookPdfPagePreset::a4, BookPdfPagePreset::a5, BookPdfPagePreset::format32})
        m_format->addItem(DocumentExportOptions::presetLabel(preset), int(preset));
    // Index and preset are cast straight into each other, here and in the handler below. The loop
    // must therefore add the presets in the order of their enum values, starting at 0 without
    // gaps.
    m_format->setCurrentIndex(int(m_model.preset()));
    column->addWidget(m_format);
    // Connected only after the initial index is set: the handler calls showError, which needs
    // m_error, and that label is created further down. The check box below keeps the same order
    // for the same reason.
    connect(m_format, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_model.setPreset(BookPdfPagePreset(index));
        showError();
    });

    m_monochrome = new QCheckBox(content);
    m_monochrome->setObjectName(u"export-monochrome"_s);
    ScriptTexts::setText(m_monochrome, BookEditingTexts::monochrome);
    m_monochrome->setChecked(m_model.monochrome());
    column->addWidget(m_monochrome);
    column->addWidget(note(content, BookEditingTexts::monochromeHint));
    connect(m_monochrome, &QCheckBox::toggled, this, [this](bool on) {
        m_model.setMonochrome(on);
        showError();
    });
    column->addWidget(note(content, m_model.defaultsNote()));

    // Builds one labelled margin field and registers it in m_fields. The Field value serves as the
    // key to the model's text, the slot in m_fields and the number in the object name, so the
    // three always agree.
    const auto makeField = [this, content](DocumentExportDialogModel::Field which, const QString &label) {
        auto *box = new QWidget(content);
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(ScriptTexts::label(box, label, 0.9));
        auto *row = new QHBoxLayout;
        auto *field = new QLineEdit(m_model.text(which), box);
        field->setObjectName(u"export-margin-%1"_s.arg(int(which)));
        ScriptTexts::setPlaceholder(field, u"1.0"_s);
        // Limits the characters, not the form: "1.5" and "1,5" can be typed, but so can "1..5" or
        // nothing at all. Whether the text is a usable margin is not decided here.
        field->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9.,]*"_s), field));
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // Typing only stores the raw text. Unlike the format and monochrome handlers it doesn't
        // call showError, so the error line is not redrawn at each key.
        connect(
            field, &QLineEdit::textChanged, this, [this, which](const QString &text) { m_model.setText(which, text); });
        row->addWidget(field);
        row->addWidget(ScriptTexts::label(box, BookEditingTexts::centimetres, 0.9));
        layout->addLayout(row);
        m_fields.at(which) = field;
        return box;
    };
    column->addWidget(makeField(DocumentExportDialogModel::Top, BookEditingTexts::topMargin));
    column->addWidget(makeField(DocumentExportDialogModel::Bottom, BookEditingTexts::bottomMargin));
    // Captures by reference, which works because it is called only inside this constructor, while
    // column and makeField still exist.
    const auto pagePair = [&](const QString &heading, DocumentExportDialogModel::Field leftField,
                              DocumentExportDialogModel::Field rightField) {
        column->addWidget(ScriptTexts::label(content, heading, 1.0, true));
        auto *pair = new QHBoxLayout;
        // A braced list is evaluated from left to right, so the left field is created before the
        // right one, and the default tab order follows that.
        for (QWidget *box : {makeField(leftField, BookEditingTexts::leftMargin),
                 makeField(rightField, BookEditingTexts::rightMargin)}) {
            // Two boxes of 200 take 400 of the dialog's fixed 460, leaving the rest for spacing
            // and margins; the stretch after them keeps the pair together.
            box->setFixedWidth(200);
            pair->addWidget(box);
        }
        pair->addStretch();
        column->addLayout(pair);
    };
    pagePair(BookEditingTexts::oddPage, DocumentExportDialogModel::OddLeft, DocumentExportDialogModel::OddRight);
    pagePair(BookEditingTexts::evenPage, DocumentExportDialogModel::EvenLeft, DocumentExportDialogModel::EvenRight);
    m_error = new QLabel(content);
    m_error->setObjectName(u"export-error"_s);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(u"color: #D32F2F;"_s);
    column->addWidget(m_error);
    column->addStretch();
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(this);
    cancel->setObjectName(u"export-cancel"_s);
    cancel->setFlat(true);
    ScriptTexts::setText(cancel, BookEditingTexts::cancel);
    auto *accept = new QPushButton(this);
    accept->setObjectName(u"export-confirm"_s);
    // The colour is read from the palette once, at construction, and becomes part of the icon.
    accept->setIcon(AuthIcons::glyphIcon(icon, palette().buttonText().color(), 18));
    ScriptTexts::setText(accept, confirmLabel);
    buttons->addWidget(cancel);
    buttons->addWidget(accept);
    outer->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Goes to confirm() and not straight to QDialog's accept, so that the model can refuse and
    // keep the dialog open.
    connect(accept, &QPushButton::clicked, this, &DocumentExportDialog::confirm);
    // Brings the error line into step with the model before the dialog is first shown; with no
    // error it is hidden.
    showError();
    resize(460, 620);
}

void DocumentExportDialog::confirm()
{
    // The result is stored before accept() runs, because closing the dialog wakes the waiting
    // coroutine, which then reads it. showError is called on success too, so a message from an
    // earlier attempt doesn't outlive the model's error.
    m_result = m_model.confirm();
    showError();
    if (m_result)
        accept();
}

void DocumentExportDialog::showError()
{
    ScriptTexts::setText(m_error, m_model.error());
    // A hidden label takes no room in the layout, so no gap is left when there is nothing to
    // report.
    m_error->setVisible(!m_model.error().isEmpty());
}

QCoro::Task<std::optional<DocumentExportOptions>> showDocumentExportDialog(QWidget *context,
    DocumentExportOptions remembered, bool useZaze, QString title, QString confirmLabel, char16_t icon)
{
    // The remembered options are the model's starting values. The QPointer turns null if the
    // parent window is destroyed during the wait and takes the dialog with it.
    QPointer dialog = new DocumentExportDialog(DocumentExportDialogModel(remembered, useZaze), title, confirmLabel,
        icon, context ? context->window() : nullptr);
    ScriptTexts::refresh(dialog);
    dialog->open();
    // Deleted only after the answer arrived, as the other dialogs do.
    const int result = co_await dialogFinished(dialog.data());
    // Stays empty when the user cancels, presses Escape or the dialog is gone, so the caller has
    // one case to check for "no export".
    std::optional<DocumentExportOptions> options;
    if (dialog) {
        if (result == QDialog::Accepted)
            options = dialog->result();
        dialog->deleteLater();
    }
    co_return options;
}
