#pragma once

#include "app/controllers/ai_hub/ai_hub_controller.h"
#include "app/models/secretary/ai_voice_note.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class AiVoiceInputController;
class QPlainTextEdit;
class QPushButton;

// The hub's voice dialogs; their texts in the Zaze face while `zaze`, else in the Cyrillic one.
namespace AiVoiceDialogs {

// The dialogs themselves (deleted on close); the answer is set when a choice closes them.
QDialog *buildTranscriptionPrompt(
    QWidget *parent, bool modelReady, bool zaze, std::shared_ptr<std::optional<AiVoicePromptAnswer>> answer);
QDialog *buildBehaviourPicker(QWidget *parent, AiVoiceTranscribeBehavior current, bool zaze,
    std::shared_ptr<std::optional<AiVoiceTranscribeBehavior>> result);

// After a recording: now or later, and whether to ask again. None when dismissed.
QCoro::Task<std::optional<AiVoicePromptAnswer>> askTranscription(QWidget *parent, bool modelReady, bool zaze);
// When recordings are transcribed; none when closed without saving.
QCoro::Task<std::optional<AiVoiceTranscribeBehavior>> chooseBehaviour(
    QWidget *parent, AiVoiceTranscribeBehavior current, bool zaze);

} // namespace AiVoiceDialogs

// The recognition context editor: at most 2000 characters; saving disables it until the store answers, closes it on
// success and says so on failure.
class AiVoiceContextDialog : public QDialog {
    Q_OBJECT

public:
    AiVoiceContextDialog(QString context, std::function<QCoro::Task<bool>(QString)> save, bool zaze,
        QWidget *parent = nullptr);

    QPlainTextEdit *field() const { return m_field; }
    QPushButton *saveButton() const { return m_save; }

private:
    QCoro::Task<> saveNow();

    std::function<QCoro::Task<bool>(QString)> m_store;
    QPlainTextEdit *m_field;
    QPushButton *m_save;
    QPushButton *m_cancel;
};
