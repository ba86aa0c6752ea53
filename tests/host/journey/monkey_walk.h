#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <random>
#include <thread>
#include <time.h>

class BackendStandIn;
class JourneyDriver;
class QWidget;

// A restless reader in the running program: random but valid input through its window (clicks weighted towards
// buttons, cards, rows and tabs; right-clicks, the wheel, drags, keys, typing Kazakh and Latin text, hiding, resizing
// and refocusing the window, the script toggle, back) and a return to the home page every 30 to 90 s. One seeded
// generator chooses every step, so the same seed walks the same way as far as the program answers the same.
//
// A failure ends the walk: a Qt critical or fatal message, a UI thread busy for over 2 s without answering (its own
// processor time, so that a loaded machine fakes none; a minute in the slower sanitized build), a window left
// blank. A crash or a sanitizer's report ends the process instead; the action log, written line by line as the walk
// goes, then names the steps that led there.
class MonkeyWalk : public QObject {
public:
    MonkeyWalk(JourneyDriver &journey, BackendStandIn &backEnd, quint64 seed, QString outputFolder);
    ~MonkeyWalk() override;

    // Signs in as the stand-in's reader through the profile page; false when the page did not get there.
    bool signIn();
    // Walks for that long or until the first failure; returns the failures.
    QStringList run(std::chrono::milliseconds length);

    static constexpr int kRememberedActions = 50;
    std::deque<QString> lastActions() const;
    QString actionLogPath() const;
    QString picturePath() const;

    // A Qt critical or fatal message (any thread).
    void noteMessage(const QString &message);

private:
    void beat();
    void tick();
    void act();
    void unwind();
    bool homeStep();
    void log(const QString &line);
    void fail(const QString &why);
    void checkStall();
    void checkBlank();
    void savePicture(const QString &path);

    // The actions.
    void click();
    void rightClick();
    void wheel();
    void drag();
    void key();
    void type();
    void windowChange();
    void scriptToggle();
    void back();

    // Where input may go now: an open menu, else a modal dialog, else every shown window.
    QList<QWidget *> reachableWidgets() const;
    QWidget *pick(const QList<QWidget *> &widgets, const std::function<double(QWidget *)> &weight);
    QPoint randomPointIn(const QWidget *widget);
    // A press and release where a pointer at that point of the widget lands.
    void tap(QWidget *widget, QPoint at);
    int randomInt(int low, int high);
    QString describe(const QWidget *widget) const;
    bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds limit);

    JourneyDriver &m_journey;
    BackendStandIn &m_backEnd;
    quint64 m_seed;
    QString m_folder;
    std::mt19937_64 m_random;
    QTimer m_tick;
    QTimer m_beat;
    QElapsedTimer m_clock;
    qint64 m_endMs = 0;
    qint64 m_nextHomeMs = 0;
    int m_homeAttempts = 0;
    int m_unwindAttempts = 0;
    int m_actions = 0;
    int m_showAgainAt = -1;
    qsizetype m_faultsSeen = 0;
    qint64 m_blankSinceMs = -1;
    bool m_ending = false;
    bool m_done = false;
    QFile m_logFile;
    std::deque<QString> m_last;
    QString m_current;

    mutable std::mutex m_failuresMutex;
    QStringList m_failures;
    QStringList m_pendingMessages;

    // The watchdog: the UI thread beats every 100 ms; a thread of its own notices when it stops.
    clockid_t m_uiThreadClock {};
    std::atomic<qint64> m_lastBeatMs {0};
    std::atomic<qint64> m_lastBeatCpuMs {0};
    std::atomic<qint64> m_worstStallMs {0};
    std::atomic<bool> m_stopWatching {false};
    std::thread m_watchdog;
};
