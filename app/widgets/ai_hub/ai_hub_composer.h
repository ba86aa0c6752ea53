#pragma once

#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class AiHubController;
class AiVoiceHoldButton;
class AiVoiceSelectionBar;
class HapticFeedback;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class ZazeText;

// The hub's text input: at most a set number of user-perceived characters; Ctrl+Enter submits, Enter breaks the
// line.
class AiChatInput : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit AiChatInput(QWidget *parent = nullptr);

    void setGraphemeLimit(std::optional<int> limit);
    std::optional<int> graphemeLimit() const { return m_limit; }
    void setMaxLines(int lines);
    std::function<void()> onSubmit;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void enforceLimit();
    void fitHeight();

    std::optional<int> m_limit;
    int m_maxLines = 4;
    QString m_accepted;
    bool m_enforcing = false;
};

// Under the hub's timeline: the mode chips, the current mode's settings button, notices and errors, the reference
// images, the input, the transcription progress, the queued notes, the selection bar and the action row with the
// attachment, hold-to-talk and send buttons. Rebuilt on every change of the hub and of its voice controller.
class AiHubComposer : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        // Opens the settings sheet of the current mode under the title.
        std::function<void(const QString &title)> openSettings;
        // Opens the speech model sheet.
        std::function<void()> openModelSheet;
        std::function<void()> openVoiceContext;
        std::function<void(QRect)> mergeSelected;
    };

    AiHubComposer(AiHubController &controller, HapticFeedback &haptics, Actions actions, QWidget *parent = nullptr);

    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }
    AiChatInput *input() const { return m_input; }
    QPushButton *sendButton() const { return m_send; }
    void refresh();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitChipRow();
    void rebuildChips();
    void rebuildImages();
    void refreshSendFace();
    void send();

    AiHubController &m_controller;
    Actions m_actions;
    bool m_compact = false;
    QString m_shownMode;
    QWidget *m_chipScroll;
    QWidget *m_chips;
    QHBoxLayout *m_chipRow;
    QPushButton *m_settings;
    QWidget *m_preparing;
    QWidget *m_images;
    QHBoxLayout *m_imageRow;
    ZazeText *m_error;
    QWidget *m_voiceErrorRow;
    ZazeText *m_voiceError;
    QPushButton *m_prepareModel;
    QWidget *m_progressRow;
    class QProgressBar *m_progress;
    ZazeText *m_progressText;
    QWidget *m_queuedRow;
    QPushButton *m_context;
    QPushButton *m_convertAll;
    AiVoiceSelectionBar *m_selection;
    AiChatInput *m_input;
    QPushButton *m_attach;
    AiVoiceHoldButton *m_hold = nullptr;
    QPushButton *m_send;
    QWidget *m_arrow;
    ZazeText *m_requests;
    ZazeText *m_characters;
    QWidget *m_charactersRow;
    QWidget *m_spinner;
    QList<QByteArray> m_shownImages;
};
