#pragma once

#include "app/utils/async/clock_timer.h"
#include "app/widgets/kit/snack_bar.h"

#include <QPointer>
#include <QQueue>
#include <QWidget>

class Clock;

// The snack-bar messenger of one window: it shows one snack bar at a time floating at the bottom and queues
// the others behind it. Timed bars close when their time is up; the others wait for their action or dismissal.
class SnackBarHost : public QWidget {
    Q_OBJECT

public:
    SnackBarHost(Clock &clock, QWidget *window);

    // The messenger of `context`'s window, made on first use with the installed clock.
    static SnackBarHost *of(QWidget *context);
    // The clock new messengers use: the program's owner installs its own at its start, tests a fake one. It must
    // outlive the messengers made on it.
    static void setClock(Clock *clock);

    void enqueue(SnackBarContent content);
    // Closes the bar on screen, if any, and shows the next one.
    void dismissCurrent();
    SnackBar *current() const { return m_current; }
    int queuedCount() const { return int(m_queue.size()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showNext();
    void place();

    Clock &m_clock;
    QQueue<SnackBarContent> m_queue;
    QPointer<SnackBar> m_current;
    ClockTimer m_timer;
};

// The three standard messages. Only the error message is passed through the user-visible error sanitiser.
void showErrorSnackBar(QWidget *context, const QString &message);
void showInfoSnackBar(QWidget *context, const QString &message, std::optional<SnackBarAction> action = std::nullopt,
    std::optional<std::chrono::milliseconds> duration = std::nullopt);
void showSuccessSnackBar(QWidget *context, const QString &message);
