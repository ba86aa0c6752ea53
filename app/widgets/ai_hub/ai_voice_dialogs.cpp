/*
 * Builds the modal dialogs for voice notes: whether to transcribe now, what to do by default, and
 * the context text. The first two work in pairs: a build function wires the widgets to write into
 * a shared optional, and a coroutine opens the dialog, waits for it to finish and returns that
 * optional, empty when the user left without choosing. The context dialog is a class instead,
 * because it stays open while its text is being stored and closes only once the store reports
 * success.
 */
#include "app/widgets/ai_hub/ai_voice_dialogs.h"

#include "app/controllers/ai_hub/ai_hub_texts.h"
#include "app/controllers/secretary/ai_voice_input_controller.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/theme/app_fonts.h"
#include "app/theme/material_icons.h"
#include "app/theme/text_style.h"
#include "app/widgets/ai_hub/ai_chat_widgets.h"
#include "app/widgets/kit/dialog_finished.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

TextStyle dialogStyle(bool zaze, double size, int weight, const QColor &colour)
{
    TextStyle style;
    style.fontSize = size;
    style.fontWeight = weight;
    style.color = colour;
    style.fontFamily = zaze ? AppFonts::zaze : AppFonts::sans;
    return style;
}

// The dialog deletes itself on closing, so nothing may be read from it afterwards; answers live
// outside it, in shared pointers.
QDialog *makeDialog(QWidget *parent, const QString &name, int width, bool zaze)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(name);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    // The 48 is the left and right margin of 24 that the builders set on their columns, so a width
    // of 420 gives a dialog of 468 with 420 for content. Change the two together.
    dialog->setFixedWidth(width + 48);
    QFont font = dialog->font();
    font.setFamilies({zaze ? AppFonts::zaze : AppFonts::sans});
    dialog->setFont(font);
    return dialog;
}

// For Qt's own buttons, which get their text already transformed; ZazeText labels are handed the
// plain text.
QString shown(const QString &text, bool zaze)
{
    return ZazeTextTransformer::transformText(text, zaze);
}

} // namespace

namespace AiVoiceDialogs {

// Only the two buttons write the answer, so closing with Escape leaves it empty, and a ticked box
// is then dropped too. The pointer must not be null.
QDialog *buildTranscriptionPrompt(
    QWidget *parent, bool modelReady, bool zaze, std::shared_ptr<std::optional<AiVoicePromptAnswer>> answer)
{
    QDialog *dialog = makeDialog(parent, u"ai-voice-transcribe-prompt"_s, 420, zaze);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    column->addWidget(new ZazeText(AiHubTexts::promptTitle, dialogStyle(zaze, 18, 800, AiChatColors::darkText)));
    column->addWidget(new ZazeText(AiHubTexts::promptText, dialogStyle(zaze, 14, 400, AiChatColors::darkText)));
    if (!modelReady) {
        auto *notice = new QWidget;
        notice->setObjectName(u"ai-voice-first-download-notice"_s);
        notice->setAttribute(Qt::WA_StyledBackground);
        // The selector names the notice itself, which keeps the background and rounding off the
        // icon and text inside it.
        notice->setStyleSheet(u"#ai-voice-first-download-notice { background: #EEF4F0; border-radius: 10px; }"_s);
        auto *row = new QHBoxLayout(notice);
        row->addWidget(new MaterialIcon(MaterialIcons::infoOutline, 20, AiChatColors::accent), 0, Qt::AlignTop);
        row->addWidget(
            new ZazeText(AiHubTexts::promptFirstDownload, dialogStyle(zaze, 13, 400, AiChatColors::darkText)), 1);
        column->addWidget(notice);
    }
    auto *dontAsk = new QCheckBox(shown(AiHubTexts::promptDontAsk, zaze));
    dontAsk->setObjectName(u"ai-voice-prompt-dont-ask"_s);
    column->addWidget(dontAsk);
    column->addWidget(
        new ZazeText(AiHubTexts::promptDontAskLine, dialogStyle(zaze, 12, 400, AiChatColors::mutedText)));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *later = new QPushButton(shown(AiHubTexts::promptLater, zaze));
    later->setObjectName(u"ai-voice-prompt-later"_s);
    auto *now = new QPushButton(shown(AiHubTexts::promptNow, zaze));
    now->setObjectName(u"ai-voice-prompt-now"_s);
    // Enter picks this button unless another one has the focus.
    now->setDefault(true);
    buttons->addWidget(later);
    buttons->addWidget(now);
    column->addLayout(buttons);
    QDialog *raw = dialog;
    // Both buttons accept, so the dialog's result code doesn't tell them apart; the first field of
    // the answer does. It is written before accept(), which ends the wait in askTranscription.
    QObject::connect(later, &QPushButton::clicked, raw, [raw, dontAsk, answer] {
        *answer = AiVoicePromptAnswer {false, dontAsk->isChecked()};
        raw->accept();
    });
    QObject::connect(now, &QPushButton::clicked, raw, [raw, dontAsk, answer] {
        *answer = AiVoicePromptAnswer {true, dontAsk->isChecked()};
        raw->accept();
    });
    return dialog;
}

QCoro::Task<std::optional<AiVoicePromptAnswer>> askTranscription(QWidget *parent, bool modelReady, bool zaze)
{
    // Held by this coroutine and by the button handlers, so the value outlives the dialog.
    auto answer = std::make_shared<std::optional<AiVoicePromptAnswer>>();
    QDialog *dialog = buildTranscriptionPrompt(parent, modelReady, zaze, answer);
    // open() returns at once, so the answer is meaningful only after the wait below.
    dialog->open();
    co_await dialogFinished(dialog);
    co_return *answer;
}

QDialog *buildBehaviourPicker(QWidget *parent, AiVoiceTranscribeBehavior current, bool zaze,
    std::shared_ptr<std::optional<AiVoiceTranscribeBehavior>> result)
{
    QDialog *dialog = makeDialog(parent, u"ai-voice-behavior-dialog"_s, 380, zaze);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->addWidget(new ZazeText(AiHubTexts::behaviourTitle, dialogStyle(zaze, 18, 800, AiChatColors::darkText)));
    struct Row {
        AiVoiceTranscribeBehavior behaviour;
        QString name;
        QString text;
    };
    const QList<Row> rows {{AiVoiceTranscribeBehavior::Ask, u"ask"_s, AiHubTexts::behaviourAsk},
        {AiVoiceTranscribeBehavior::Now, u"now"_s, AiHubTexts::behaviourNow},
        {AiVoiceTranscribeBehavior::Later, u"later"_s, AiHubTexts::behaviourLater}};
    // Starts at the current behaviour, so saving without touching the options returns that one.
    // Clicks change only this working copy: from Ask, picking Later and then Close leaves the
    // result empty, while Save returns Later.
    auto chosen = std::make_shared<AiVoiceTranscribeBehavior>(current);
    for (const Row &row : rows) {
        auto *option = new QRadioButton(shown(row.text, zaze));
        option->setObjectName(u"ai-voice-behavior-"_s + row.name);
        option->setChecked(row.behaviour == current);
        // The rows are gone when this function returns, so the handler keeps its own copy of the
        // value.
        const AiVoiceTranscribeBehavior value = row.behaviour;
        QObject::connect(option, &QRadioButton::toggled, option, [chosen, value](bool on) {
            // One click toggles two options, the old one off and the new one on; only the one
            // going on counts, so their order doesn't matter.
            if (on)
                *chosen = value;
        });
        column->addWidget(option);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *close = new QPushButton(shown(AiHubTexts::close, zaze));
    close->setObjectName(u"ai-voice-behavior-close"_s);
    auto *save = new QPushButton(shown(AiHubTexts::save, zaze));
    save->setObjectName(u"ai-voice-behavior-save"_s);
    buttons->addWidget(close);
    buttons->addWidget(save);
    column->addLayout(buttons);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(save, &QPushButton::clicked, dialog, [dialog, chosen, result] {
        *result = *chosen;
        dialog->accept();
    });
    return dialog;
}

// An empty result means closed without saving, which differs from saving the unchanged behaviour.
QCoro::Task<std::optional<AiVoiceTranscribeBehavior>> chooseBehaviour(
    QWidget *parent, AiVoiceTranscribeBehavior current, bool zaze)
{
    auto result = std::make_shared<std::optional<AiVoiceTranscribeBehavior>>();
    QDialog *dialog = buildBehaviourPicker(parent, current, zaze, result);
    dialog->open();
    co_await dialogFinished(dialog);
    co_return *result;
}

} // namespace AiVoiceDialogs

AiVoiceContextDialog::AiVoiceContextDialog(
    QString context, std::function<QCoro::Task<bool>(QString)> save, bool zaze, QWidget *parent)
    : QDialog(parent)
    , m_store(std::move(save))
{
    setObjectName(u"ai-voice-context-dialog"_s);
    setModal(true);
    setFixedWidth(440 + 48);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(10);
    column->addWidget(new ZazeText(AiHubTexts::voiceContext, dialogStyle(zaze, 18, 800, AiChatColors::darkText)));
    column->addWidget(new ZazeText(AiHubTexts::contextText, dialogStyle(zaze, 14, 400, AiChatColors::darkText)));
    // The handler that limits the length is connected further down, so the opening text is cut
    // here.
    m_field = new QPlainTextEdit(context.left(AiVoiceInputController::kMaxContextLength));
    m_field->setObjectName(u"ai-voice-context-input"_s);
    m_field->setPlaceholderText(AiHubTexts::contextHint);
    // Room for two to four lines: at a line spacing of 20 the field is between 56 and 96 high.
    const int line = m_field->fontMetrics().lineSpacing();
    m_field->setMinimumHeight(line * 2 + 16);
    m_field->setMaximumHeight(line * 4 + 16);
    column->addWidget(m_field);
    auto *counter = new ZazeText(QString(), dialogStyle(zaze, 11, 400, AiChatColors::mutedText));
    counter->setObjectName(u"ai-voice-context-counter"_s);
    const auto count = [this, counter] {
        counter->setText(QString::number(m_field->toPlainText().size()) + u"/"_s
            + QString::number(AiVoiceInputController::kMaxContextLength));
    };
    connect(m_field, &QPlainTextEdit::textChanged, this, [this, count] {
        const QString text = m_field->toPlainText();
        if (text.size() > AiVoiceInputController::kMaxContextLength) {
            // Setting the text would emit textChanged again and re-enter this handler. With a
            // limit of 10, pasting 12 characters into an empty field keeps the first 10, and the
            // count below then reads 10/10.
            const QSignalBlocker block(m_field);
            m_field->setPlainText(text.left(AiVoiceInputController::kMaxContextLength));
            // setPlainText puts the cursor at the start; typing should go on at the end.
            m_field->moveCursor(QTextCursor::End);
        }
        count();
    });
    count();
    column->addWidget(counter, 0, Qt::AlignRight);
    column->addWidget(new ZazeText(AiHubTexts::contextLine, dialogStyle(zaze, 12, 400, AiChatColors::mutedText)));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(shown(AiHubTexts::cancel, zaze));
    m_cancel->setObjectName(u"ai-voice-context-cancel"_s);
    m_save = new QPushButton(shown(AiHubTexts::save, zaze));
    m_save->setObjectName(u"ai-voice-context-save"_s);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] { GlobalErrorHandler::startGuarded(saveNow()); });
}

// Stores the text and closes on success. On failure the dialog stays open with the text intact,
// ready for another try.
QCoro::Task<> AiVoiceContextDialog::saveNow()
{
    // The dialog may be destroyed while the store is awaited.
    QPointer<AiVoiceContextDialog> self = this;
    const QString saveLabel = m_save->text();
    // Locks the field and both buttons, so the text can't change and a second save can't start
    // meanwhile. Escape still closes the dialog.
    m_field->setEnabled(false);
    m_cancel->setEnabled(false);
    m_save->setEnabled(false);
    m_save->setText(AiHubTexts::saving);
    bool saved = false;
    try {
        // A missing store function counts as a failure, as does an exception from it.
        saved = m_store ? co_await m_store(m_field->toPlainText()) : false;
    } catch (...) {
        saved = false;
    }
    // The pointer is tested first, since isVisible() needs a living dialog. If it was closed
    // during the wait, the outcome is dropped without a message.
    if (!self || !isVisible())
        co_return;
    if (saved) {
        accept();
        co_return;
    }
    m_field->setEnabled(true);
    m_cancel->setEnabled(true);
    m_save->setEnabled(true);
    m_save->setText(saveLabel);
    showErrorSnackBar(parentWidget() ? parentWidget() : this, AiHubTexts::contextFailed);
}
