#pragma once

#include "app/utils/async/clock_timer.h"

#include <QWidget>
#include <optional>

class Clock;

// The reader activity card's gauge: a ring filled to the reader's percentile around a dark disc with the figure.
// The fill moves from the value shown before to the new one over 850 ms, easing out, on the injected clock.
class ProfilePercentileGauge : public QWidget {
public:
    static constexpr int kSize = 184;
    static constexpr std::chrono::milliseconds kAnimation {850};

    // from: the fill shown before (0..1).
    ProfilePercentileGauge(Clock &clock, std::optional<double> percent, double from, QWidget *parent = nullptr);

    // The fill drawn now, 0..1.
    double shownFraction() const { return m_shown; }
    double targetFraction() const { return m_target; }
    // The figure and the word under it: "70%" and "алдасыз", or "--" and "Есептелуде".
    QString valueText() const;
    QString captionText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void step();

    Clock &m_clock;
    std::optional<double> m_percent;
    double m_from;
    double m_target;
    double m_shown;
    qint64 m_startMicros;
    ClockTimer m_timer;
};
