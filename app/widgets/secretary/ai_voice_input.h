#pragma once

#include "app/controllers/secretary/ai_voice_input_controller.h"

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

class HapticFeedback;
class QPushButton;
class ZazeText;

// The recording time left as "mm:ss": 180 s less the time recorded so far (zero unless recording), rounded up.
QString recordingTimeLeft(AiVoicePhase phase, std::chrono::milliseconds elapsed);

// The hold-to-talk control: pressing (primary button, first touch, or space while focused) begins a recording,
// lifting ends it, sliding more than 64 px up arms the cancellation. While a transcription runs it becomes a stop
// button; while a capture is saved it shows "Сақталуда…". Redrawn on every change of the controller.
class AiVoiceHoldButton : public QWidget {
    Q_OBJECT

public:
    enum class Mode { Hold, Stop, Saving };
    static constexpr int kCancelDistance = 64;

    AiVoiceHoldButton(AiVoiceInputController *controller, HapticFeedback &haptics, QWidget *parent = nullptr);
    ~AiVoiceHoldButton() override;

    void setInputEnabled(bool enabled);
    Mode mode() const { return m_mode; }
    QString timeLeft() const;
    QPushButton *stopButton() const { return m_stop; }
    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void forgetHold();
    bool pressDown(int pointer, QPointF position);
    void pointerMoved(int pointer, QPointF position);
    void releaseHold(bool cancel);

    QPointer<AiVoiceInputController> m_controller;
    HapticFeedback &m_haptics;
    bool m_enabled = true;
    Mode m_mode = Mode::Hold;
    std::optional<int> m_pointer;
    std::optional<QPointF> m_pressOrigin;
    bool m_keyHeld = false;
    QPushButton *m_stop;
    ZazeText *m_saving;
};

// The level bars: 20 bars, the newest level right-most, missing ones flat.
class AiVoiceLevelPainter : public QWidget {
public:
    static constexpr int kBars = 20;

    explicit AiVoiceLevelPainter(QWidget *parent = nullptr);
    void setLevels(QList<double> levels);
    // The level each bar shows, clamped to 0..1.
    static QList<double> barLevels(const QList<double> &levels);
    static QRectF barRect(int index, double level, QSizeF area);
    QSize sizeHint() const override { return {160, 48}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<double> m_levels;
};

// The card over the chat while the microphone is open or a transcription runs; never takes the mouse.
class AiVoiceRecordingOverlay : public QWidget {
    Q_OBJECT

public:
    enum class Mode { None, Transcribing, Recording };

    explicit AiVoiceRecordingOverlay(AiVoiceInputController *controller, QWidget *parent = nullptr);

    Mode mode() const;
    // The time line of the recording card.
    QString timeText() const;
    QString statusLine() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<AiVoiceInputController> m_controller;
};

// The bar over the notes while several are chosen for a merge.
class AiVoiceSelectionBar : public QWidget {
    Q_OBJECT

public:
    explicit AiVoiceSelectionBar(QWidget *parent = nullptr);

    std::function<void()> onToggleAll;
    std::function<void()> onClose;
    // The merge button's rectangle in global coordinates.
    std::function<void(QRect)> onMerge;

    void setState(int selectedCount, int totalCount, bool busy);

    QPushButton *closeButton() const { return m_close; }
    QPushButton *toggleAllButton() const { return m_toggleAll; }
    QPushButton *mergeButton() const { return m_merge; }

private:
    ZazeText *m_count;
    QPushButton *m_close;
    QPushButton *m_toggleAll;
    QPushButton *m_merge;
};
