#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>

class AppDelegate;
class MainWindow;

// Runs the program as scripts/run starts it (its bundle, its own HOME and data folders, offscreen) inside this test
// process, and drives it the way a person would: through widgets found by object name. Every wait names the step
// it belongs to and what it waited for, so a failure says which step failed and why.
class JourneyDriver {
public:
    // The sanitized builds run the program several times slower than the reader's: their waits and runs are
    // allowed this many times longer.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static constexpr int kPaceFactor = 4;
#else
    static constexpr int kPaceFactor = 1;
#endif

    // home: the folder that stands for the reader's HOME across runs; port: where the back end answers (or not).
    JourneyDriver(QString home, int port);
    ~JourneyDriver();

    // The back end's address as the program is pointed at it, through its own address override.
    QString baseUrl() const;

    // Starts the host window with App inside it, as the program's main does.
    void launch();
    QWidget *window() const;

    void beginStep(QString name);
    const QString &step() const { return m_step; }

    // Runs the event loop until the condition holds or the limit (times kPaceFactor) passes; on time-out it records
    // a failure that names the step, what was awaited and what the window shows.
    bool waitUntil(const QString &what, const std::function<bool()> &condition,
        std::chrono::milliseconds limit = std::chrono::seconds(20));
    // The visible widget of that object name, waited for.
    QWidget *waitForWidget(const QString &objectName, std::chrono::milliseconds limit = std::chrono::seconds(20));
    template<typename T>
    T *waitFor(const QString &objectName, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        QWidget *found = waitForWidget(objectName, limit);
        T *typed = qobject_cast<T *>(found);
        if (found && !typed)
            fail(objectName + QStringLiteral(" is a ") + QString::fromLatin1(found->metaObject()->className()));
        return typed;
    }
    // Lets the program run on for a while (animations, a queued refresh).
    void settle(std::chrono::milliseconds span);

    // Visible widgets whose object names start with the prefix, in no particular order.
    QList<QWidget *> visibleWithPrefix(const QString &prefix) const;
    QWidget *visible(const QString &objectName) const;
    // Object names of what is visible now and starts with the prefix, for failure messages.
    QStringList visibleNames(const QString &prefix = {}) const;

    void click(QWidget *widget);
    // Scrolls every list that holds the widget until it is in view.
    void reveal(QWidget *widget);
    // Scrolls the shown widget of that name into view and taps it, found again after the scroll: a list may make
    // its rows again as they come into view. False when it is not shown.
    bool revealAndClick(const QString &objectName);
    // A label's text, or a script-aware text's shown one.
    static QString shownText(QWidget *widget);
    void typeInto(QWidget *lineEdit, const QString &text);
    // A tap at a point of the widget (a row of a list view, which has no widget of its own).
    void clickAt(QWidget *widget, QPoint point);
    // Wheel notches on a scroll area: positive towards the top.
    void wheel(QWidget *scrollArea, int notches);
    // Two wheel notches towards the top of a scroll area, as a person pulls a list to refresh it.
    void pullToRefresh(QWidget *scrollArea);
    // A key pressed and released where the keyboard's focus is (in the window when nothing has it).
    void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {});
    // Writes the window's picture into the build folder's journey/ folder.
    QString screenshot(const QString &fileName);

    // Runs the program's own event loop, as its main does, while `action` (run from that loop) leads the program to
    // end by itself, as closing its window does; false when it did not end within the limit (times kPaceFactor).
    // The driver has nothing left to end afterwards.
    bool runUntilTheProgramEnds(const std::function<void()> &action, std::chrono::milliseconds limit);
    void fail(const QString &why);

private:
    QString m_home;
    int m_port;
    QString m_step;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<AppDelegate> m_delegate;
    bool m_ended = false;
};
