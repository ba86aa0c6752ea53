#pragma once

#include "app/utils/async/clock_timer.h"
#include "app/widgets/kit/discovery_backdrop.h"

#include <QColor>
#include <QString>
#include <functional>
#include <optional>

class Clock;
class DownloadDetailChip;
class DownloadHero;
class DownloadProgressBar;
class QLabel;
class QPushButton;
class QWidget;

// What the download page hands the waiting view on every change.
struct BookDownloadWaitingInputs {
    QString title;
    QString status;
    double progress = 0;
    QString speedText;
    std::optional<QString> bytesText {};
    std::optional<QString> errorText {};
    bool isIndeterminate = false;
    std::function<void()> onClose {};
    std::function<void()> onRetry {};
    // Only for a failure that asks for signing in again.
    std::function<void()> onLogin {};
};

// The download page's look: a glass card over a backdrop with drifting glows, holding the hero, the title and
// status, the progress bar and percentage, the speed and bytes chips, and on failure the reason with its buttons.
// It knows nothing of downloads. A 6 s motion cycle moves the hero, the ring's dots and the glows while there is
// no failure and motion is allowed; progress changes glide over 450 ms, at once under reduced motion.
class BookDownloadWaitingView : public DiscoveryBackdrop {
public:
    static constexpr std::chrono::milliseconds kMotionCycle {6000};
    static constexpr std::chrono::milliseconds kProgressGlide {450};
    static constexpr std::chrono::milliseconds kFrame {16};

    explicit BookDownloadWaitingView(Clock &clock, QWidget *parent = nullptr);
    ~BookDownloadWaitingView() override;

    void setInputs(BookDownloadWaitingInputs inputs);
    const BookDownloadWaitingInputs &inputs() const { return m_inputs; }

    // The percentage line's text: "Жүктеу басталуда…" while indeterminate, else the nearest whole percent.
    static QString percentText(double progress, bool indeterminate);
    double cycle() const { return m_cycle; }
    double shownProgress() const { return m_shown; }
    bool isMoving() const { return m_motion.isActive(); }
    DownloadHero *hero() const { return m_hero; }
    // Sizes the card to its content again, after its texts changed script.
    void fitCard();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateMotion();
    void tickMotion();
    void tickGlide();
    void refreshLook();
    QColor accent() const;

    Clock &m_clock;
    BookDownloadWaitingInputs m_inputs;
    double m_cycle = 0;
    qint64 m_motionStartMicros = 0;
    ClockTimer m_motion;
    double m_shown = 0;
    double m_glideFrom = 0;
    double m_glideTo = 0;
    qint64 m_glideStartMicros = 0;
    ClockTimer m_glide;
    QWidget *m_card = nullptr;
    QWidget *m_content = nullptr;
    DownloadHero *m_hero;
    QLabel *m_title;
    QLabel *m_status;
    DownloadProgressBar *m_bar;
    QLabel *m_percent;
    DownloadDetailChip *m_speed;
    DownloadDetailChip *m_bytes;
    QWidget *m_errorBox;
    QLabel *m_error;
    QPushButton *m_back;
    QPushButton *m_login;
    QPushButton *m_retry;
};
