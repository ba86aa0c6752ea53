#pragma once

#include "app/utils/async/clock_timer.h"

#include <QWidget>

class Clock;

// The download overlay's square: an icon, a glowing bar of the progress and its whole percentage (99% until the
// download is really done). The glow swells over each 1.5 s and snaps back; it stands still with reduced motion.
class BookDownloadAnimation : public QWidget {
public:
    static constexpr std::chrono::milliseconds kGlowCycle {1500};
    static constexpr std::chrono::milliseconds kFrame {33};

    BookDownloadAnimation(Clock &clock, double progress, qreal side, QWidget *parent = nullptr);

    void setProgress(double progress);
    double progress() const { return m_progress; }
    // The percentage text: the fraction dropped, so 0.999 reads "99%".
    static QString percentText(double progress);
    double glow() const { return m_glow; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void tick();

    Clock &m_clock;
    double m_progress;
    qreal m_side;
    double m_glow = 0;
    qint64 m_startMicros = 0;
    ClockTimer m_timer;
};
