#pragma once

#include "app/controllers/secretary/ai_secretary_screen_state.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class AiSecretaryModelService;
class Clock;
class DisplaySettings;
class QLabel;
class QLineEdit;
class QTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class MaterialIcon;
class ZazeText;

// The AI secretary page: the speech model panel, the two sources (dictation and a picked audio or video file), the
// editor with its title and text, tidying and shortening, and the save and copy actions. It lays out what its state
// holds and passes every press and edit to it; the state does the work.
class AiSecretaryScreen : public QWidget, private AiSecretaryScreenState::View {
public:
    using AskDiscard = std::function<QCoro::Task<bool>(QWidget *context)>;
    using PickDraft = std::function<QCoro::Task<std::optional<AiSecretaryDraft>>(QWidget *, QList<AiSecretaryDraft>)>;

    // modelService: the panel's service and the source of change notices; null draws the panel without one.
    AiSecretaryScreen(
        AiSecretaryScreenState::Parts parts, AiSecretaryModelService *modelService, QWidget *parent = nullptr);
    ~AiSecretaryScreen() override;

    AiSecretaryScreenState &state() { return *m_state; }
    // The back guard's answer; when it refuses, the discard question is asked unless an operation runs.
    bool allowsBack();
    // Before the window closes: the text not saved yet, and the discard question leaving asks over it.
    bool holdsUnsavedWork() const { return m_state->holdsUnsavedText(); }
    QCoro::Task<bool> askBeforeLeaving() { return m_state->leaveAfterAsking(); }
    // How the page leaves once the user confirmed (the navigator's pop).
    void setLeave(std::function<void()> leave) { m_leave = std::move(leave); }
    // The discard question and the history sheet; the real ones by default.
    void setDialogs(AskDiscard askDiscard, PickDraft pickDraft);

protected:
    bool event(QEvent *event) override;

private:
    bool zazeMode() const override;
    void notify(const QString &message) override;
    QCoro::Task<bool> askDiscard() override;
    QCoro::Task<std::optional<AiSecretaryDraft>> pickDraft(QList<AiSecretaryDraft> drafts) override;
    void leave() override;
    QWidget *dialogContext() override { return this; }

    QWidget *buildAppBar();
    QWidget *buildSourcePanel();
    QWidget *buildEditor();
    QWidget *buildActions();
    void attachSettings();
    void render();
    void applyScript(bool zaze);
    // The text field's direction, alignment and line height of the script shown, on every paragraph.
    void applyTextBlockFormat();

    AiSecretaryScreenState *m_state;
    QPointer<DisplaySettings> m_settings;
    QMetaObject::Connection m_settingsConnection;
    std::function<void()> m_leave;
    AskDiscard m_askDiscard;
    PickDraft m_pickDraft;
    bool m_rendering = false;
    std::optional<bool> m_shownZaze;

    QToolButton *m_newText = nullptr;
    QToolButton *m_history = nullptr;
    QPushButton *m_speechChip = nullptr;
    QPushButton *m_mediaChip = nullptr;
    MaterialIcon *m_sourceIcon = nullptr;
    ZazeText *m_sourceHeading = nullptr;
    ZazeText *m_sourceExplanation = nullptr;
    QWidget *m_recordRow = nullptr;
    QWidget *m_record = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_import = nullptr;
    ZazeText *m_elapsed = nullptr;
    QProgressBar *m_level = nullptr;
    QProgressBar *m_progress = nullptr;
    ZazeText *m_partial = nullptr;
    ZazeText *m_status = nullptr;
    ZazeText *m_editorExplanation = nullptr;
    QProgressBar *m_loading = nullptr;
    QWidget *m_failedRow = nullptr;
    QLineEdit *m_title = nullptr;
    // A rich text field holding plain text: the plain one has no line height, which the Zaze script needs.
    QTextEdit *m_text = nullptr;
    QLabel *m_counter = nullptr;
    QPushButton *m_rewrite = nullptr;
    QPushButton *m_summarize = nullptr;
    ZazeText *m_footnote = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_copy = nullptr;
};
