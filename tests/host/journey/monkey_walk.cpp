/*
 * Walks the program's window at random, drawing its choices from one generator seeded by the
 * caller, so that a seed can be replayed. run() starts a chain of single-shot ticks in the UI
 * thread; a tick reports stalls and Qt messages, does one action and looks now and then for a
 * blank window. Actions pick among the widgets a pointer can reach and send them input. A watchdog
 * thread compares the UI thread's last beat with the clock, sharing atomics with it, while
 * messages and failures are shared under a mutex. The first failure turns the walk to its ending,
 * in which menus and dialogs are closed one per tick until run() can return the failures.
 */
#include "tests/host/journey/monkey_walk.h"

#include "tests/host/journey/journey_driver.h"
#include "tools/stand_in/backend_stand_in.h"
#include "tools/stand_in/stand_in_catalogue.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTextEdit>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <pthread.h>
#include <iterator>
#include <tuple>

using namespace std::chrono_literals;

namespace {

// The sanitized build's pace says little of the reader's: UI work there runs three to fifteen times slower (a dark
// mode switch with the reader open, under 2 s in the normal build's walk of the same seed, took 15 s), so it
// reports only a UI thread stuck for a minute; stalls are judged in the normal build's walk.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kStallMs = 60'000;
#else
// Compared with the processor time the UI thread has spent since its last beat. A thread that
// sleeps or waits spends next to none, so that case is left to kHangMs, which counts elapsed time.
constexpr qint64 kStallMs = 2000;
#endif
// A UI thread silent this long is hung: the process ends, so that the run reports rather than waits.
constexpr qint64 kHangMs = 120'000;
// checkBlank() looks only at every fifteenth action, so this is the least time between the first
// blank look and the one that fails, with no coloured look in between.
constexpr qint64 kBlankForMs = 3000;

// Qt's message handler is a plain function with no object of its own, so it finds the walk here.
// The constructor sets it and the destructor clears it, which allows one walk at a time.
MonkeyWalk *g_walk = nullptr;
QtMessageHandler g_previousHandler = nullptr;

// Time the calling thread has spent on a processor, or the given thread's.
qint64 threadCpuMs(clockid_t clock = CLOCK_THREAD_CPUTIME_ID)
{
    // 3 s and 250'000'000 ns give 3250. The watchdog has to pass the UI thread's clock, since the
    // default would measure the watchdog itself.
    timespec spent {};
    clock_gettime(clock, &spent);
    return qint64(spent.tv_sec) * 1000 + spent.tv_nsec / 1'000'000;
}

qint64 monotonicMs()
{
    // A steady clock, so that setting the system time during a walk cannot look like a silent UI
    // thread.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Can be called from whichever thread logs, so it only queues the text through noteMessage().
// Critical and fatal messages count against the walk; warnings and lesser ones are just passed on.
void onQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (g_walk && (type == QtCriticalMsg || type == QtFatalMsg)) {
        g_walk->noteMessage((type == QtFatalMsg ? QStringLiteral("Qt fatal: ") : QStringLiteral("Qt critical: "))
            + message);
        // Qt aborts the process once the handler returns from a fatal message, so no later tick
        // will take it from the queue. It has to reach stderr here.
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "[monkey] Qt fatal message; the walk's steps are in %s\n",
                qPrintable(g_walk->actionLogPath()));
            std::fflush(stderr);
        }
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

bool isTextInput(const QWidget *widget)
{
    // A cast of null gives null, so a null widget is simply not a text input. type() relies on
    // this when nothing has the focus.
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget);
}

const QStringList &typedTexts()
{
    // type() draws an index into this list, so adding, removing or moving an entry changes what an
    // existing seed types. Besides plain words there are right-to-left text, blanks alone, markup
    // and escape characters, and one letter 300 times over.
    static const QStringList texts {
        QStringLiteral("Абай"),
        QStringLiteral("Қазақстан"),
        QStringLiteral("ұлы дала"),
        QStringLiteral("өлең мен ән"),
        QStringLiteral("Әл-Фараби"),
        QStringLiteral("кітап оқу керек"),
        QStringLiteral("АДАМ"),
        QStringLiteral("قازاقستان"),
        QStringLiteral("Hello"),
        QStringLiteral("kitap"),
        QStringLiteral("oqyrman"),
        QStringLiteral("Zelmora 2026"),
        QStringLiteral("0123456789"),
        QStringLiteral("a"),
        QStringLiteral("   "),
        QStringLiteral("<b>x</b> & 'q' \"w\" %s %n {} \\ /.."),
        QString(300, QChar(0x0416)),
    };
    return texts;
}

QWidget *mainWindowOf(JourneyDriver &journey)
{
    return journey.window();
}

// What a pointer at that point of the widget lands on: the topmost widget there in its window, which may be a layer
// over the widget (a dialog that dims the window) rather than the widget itself.
QWidget *landsOn(QWidget *widget, QPoint at)
{
    // childAt() gives null where the window has no child at that point, and the window itself then
    // stands in. The result is therefore never null, and callers use it without a check.
    QWidget *window = widget->window();
    QWidget *hit = window->childAt(window->mapFromGlobal(widget->mapToGlobal(at)));
    return hit ? hit : window;
}

// Whether a pointer at the middle of what shows of the widget reaches it (or one of its children).
bool isUncovered(QWidget *widget)
{
    // The middle of the part that shows, not of the whole widget: a row 400 wide of which only the
    // left 100 pixels show is tested at x = 49.
    const QPoint middle = (widget->visibleRegion().boundingRect() & widget->rect()).center();
    QWidget *hit = landsOn(widget, middle);
    return hit == widget || widget->isAncestorOf(hit);
}

} // namespace

// Must run in the UI thread, because pthread_self() below decides whose processor time the
// watchdog reads. The log file's path is built from m_folder, as outputFolder has been moved from
// by then; m_folder must thus stay declared before m_logFile. Nothing walks until run().
MonkeyWalk::MonkeyWalk(JourneyDriver &journey, BackendStandIn &backEnd, quint64 seed, QString outputFolder)
    : m_journey(journey)
    , m_backEnd(backEnd)
    , m_seed(seed)
    , m_folder(std::move(outputFolder))
    , m_random(seed)
    , m_logFile(m_folder + QStringLiteral("/monkey-actions.log"))
{
    m_logFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
    m_clock.start();
    // Set before the handler is installed, so that the first message to arrive already finds the
    // walk.
    g_walk = this;
    g_previousHandler = qInstallMessageHandler(onQtMessage);
    pthread_getcpuclockid(pthread_self(), &m_uiThreadClock);
    // The timer fires in any event loop of this thread, also in one that a dialog runs inside an
    // action. An open dialog therefore keeps beating and does not pass for a stall.
    m_beat.setInterval(100);
    connect(&m_beat, &QTimer::timeout, this, [this] { beat(); });
    log(QStringLiteral("seed %1").arg(m_seed));
}

MonkeyWalk::~MonkeyWalk()
{
    // run() has normally joined the watchdog already. If it has not, the join is needed here,
    // since destroying a std::thread that is still joinable terminates the process.
    m_stopWatching = true;
    if (m_watchdog.joinable())
        m_watchdog.join();
    // The old handler goes back first, so that new messages no longer come to onQtMessage() when
    // g_walk is cleared.
    qInstallMessageHandler(g_previousHandler);
    g_walk = nullptr;
}

std::deque<QString> MonkeyWalk::lastActions() const
{
    return m_last;
}

QString MonkeyWalk::actionLogPath() const
{
    return m_logFile.fileName();
}

QString MonkeyWalk::picturePath() const
{
    return m_folder + QStringLiteral("/monkey-window.png");
}

void MonkeyWalk::noteMessage(const QString &message)
{
    // Only queues: fail() grabs the window, which belongs to the UI thread, while this may run in
    // another. The next tick() turns the queue into failures.
    const std::lock_guard lock(m_failuresMutex);
    m_pendingMessages.append(message);
}

bool MonkeyWalk::waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds limit)
{
    // The condition is tried before the deadline is looked at, so one that already holds succeeds
    // even with a limit of zero.
    const QDeadlineTimer deadline(limit);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents() called by hand leaves deleteLater() objects waiting, so they are deleted
        // here. Otherwise closed pages would pile up for as long as the loop runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

bool MonkeyWalk::signIn()
{
    log(QStringLiteral("sign in as %1 through the profile page").arg(StandInCatalogue::kUsername));
    QWidget *login = nullptr;
    const bool atLogin = waitUntil(
        [&] {
            // The condition acts as well as looks: each pass clicks the profile tab again until
            // the login button shows.
            if (QWidget *tab = m_journey.visible(QStringLiteral("home-root-tab-profile")))
                m_journey.click(tab);
            return (login = m_journey.visible(QStringLiteral("profile-login"))) != nullptr;
        },
        20s);
    if (!atLogin)
        return false;
    m_journey.click(login);
    QWidget *user = nullptr;
    QWidget *password = nullptr;
    if (!waitUntil(
            [&] {
                // Both fields are looked up in the same pass, so the pointers used right after the
                // wait come from one state of the page.
                user = m_journey.visible(QStringLiteral("login-username-field"));
                password = m_journey.visible(QStringLiteral("login-password-field"));
                return user && password;
            },
            20s))
        return false;
    m_journey.typeInto(user, StandInCatalogue::kUsername);
    m_journey.typeInto(password, StandInCatalogue::kPassword);
    m_journey.click(m_journey.visible(QStringLiteral("login-submit-button")));
    const bool signedIn = waitUntil(
        [&] {
            // The shown name is the proof of the sign-in. A label that is missing or of another
            // type casts to null and counts as not yet.
            const auto *name = qobject_cast<QLabel *>(m_journey.visible(QStringLiteral("profile-name")));
            return name && name->text() == StandInCatalogue::kUsername;
        },
        20s);
    m_journey.click(m_journey.visible(QStringLiteral("home-root-tab-home")));
    log(signedIn ? QStringLiteral("signed in") : QStringLiteral("the sign-in did not get through"));
    return signedIn;
}

QStringList MonkeyWalk::run(std::chrono::milliseconds length)
{
    // m_clock has run since the constructor, so the end is set from its present reading: a walk of
    // 60'000 ms begun at 12'000 ends at 72'000. Time spent on launch and sign-in takes nothing
    // from the walk.
    m_endMs = m_clock.elapsed() + length.count();
    // The walk heads for the home page 30 to 90 s after the last trip ended, so that it does not
    // stay in one corner of the program. A short walk may end before its first trip.
    m_nextHomeMs = m_clock.elapsed() + randomInt(30'000, 90'000);
    // Recorded before the watchdog starts. Its first look would otherwise count the processor time
    // of start-up as one long stall.
    beat();
    m_beat.start();
    // The thread never touches widgets or the log file; the path is copied in as bytes for its one
    // message. It notes a stall and leaves the reporting to tick(), which runs once the UI thread
    // is free again.
    m_watchdog = std::thread([this, logPath = actionLogPath().toLocal8Bit()] {
        while (!m_stopWatching) {
            std::this_thread::sleep_for(100ms);
            // Two measures for two troubles. A UI thread blocked for 3 s in a wait has silent near
            // 3000 and busy near 0, which is no stall; only when silent passes kHangMs does the
            // process end.
            const qint64 silent = monotonicMs() - m_lastBeatMs;
            // Counted in the UI thread's own time, so that a machine busy with other work does not fake a stall.
            const qint64 busy = threadCpuMs(m_uiThreadClock) - m_lastBeatCpuMs;
            if (busy > kStallMs && busy > m_worstStallMs)
                m_worstStallMs = busy;
            if (silent > kHangMs) {
                std::fprintf(stderr, "[monkey] the UI thread has not answered for %lld s; the walk's steps are in %s\n",
                    static_cast<long long>(silent / 1000), logPath.constData());
                std::fflush(stderr);
                // A hung UI thread cannot be asked to stop, so the process aborts. The test that
                // started it then sees a crash and prints the end of the action log.
                std::abort();
            }
        }
    });
    QTimer::singleShot(0, this, &MonkeyWalk::tick);
    // Only unwind() sets m_done. A dialog opened by an action runs its loop inside this
    // processEvents() call, so the walk can end only after that dialog has been closed and its
    // action has returned.
    while (!m_done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    m_beat.stop();
    // The flag is set before the join, and the watchdog sees it within about 100 ms. The beat has
    // stopped by now, so a watchdog left running would in time report a hang.
    m_stopWatching = true;
    m_watchdog.join();
    log(QStringLiteral("the walk ends after %1 actions and %2 faults of the server")
            .arg(m_actions)
            .arg(m_backEnd.faults().size()));
    const std::lock_guard lock(m_failuresMutex);
    return m_failures;
}

void MonkeyWalk::beat()
{
    // Must run in the UI thread: threadCpuMs() without an argument reads the clock of the thread
    // that calls it.
    m_lastBeatCpuMs = threadCpuMs();
    m_lastBeatMs = monotonicMs();
}

void MonkeyWalk::tick()
{
    beat();
    checkStall();
    QStringList messages;
    {
        // The queue is swapped out under the lock and worked through after it is released, because
        // fail() takes the same mutex.
        const std::lock_guard lock(m_failuresMutex);
        messages.swap(m_pendingMessages);
    }
    for (const QString &message : std::as_const(messages))
        fail(message);
    // A failure found a few lines above has set m_ending, so the same tick already starts to close
    // things instead of acting once more. The closing goes on every 30 ms, one menu or dialog at a
    // time.
    if (m_ending || m_clock.elapsed() >= m_endMs) {
        m_ending = true;
        unwind();
        if (!m_done)
            QTimer::singleShot(30, this, &MonkeyWalk::tick);
        return;
    }
    // Scheduled before acting: a dialog the action opens runs an event loop of its own, and the walk goes on in it.
    QTimer::singleShot(randomInt(15, 120), this, &MonkeyWalk::tick);
    ++m_actions;
    // A trip home takes over the ticks until homeStep() returns true, which it does on arrival and
    // also on giving up. Steps of a trip count as actions too.
    if (m_homeAttempts > 0 || m_clock.elapsed() >= m_nextHomeMs) {
        if (m_homeAttempts == 0)
            m_homeAttempts = 15;
        if (homeStep()) {
            m_homeAttempts = 0;
            m_nextHomeMs = m_clock.elapsed() + randomInt(30'000, 90'000);
        }
    } else {
        act();
    }
    const QStringList faults = m_backEnd.faults();
    // m_faultsSeen is the index of the first fault not yet logged. The two leading spaces keep
    // log() from taking the line for the walk's current step.
    for (; m_faultsSeen < faults.size(); ++m_faultsSeen)
        log(QStringLiteral("  the server answered ") + faults.at(m_faultsSeen));
    // Both checks render the whole window, so they run on a share of the actions only; action 75
    // is the first that gets both.
    if (m_actions % 15 == 0)
        checkBlank();
    if (m_actions % 25 == 0)
        savePicture(picturePath());
}

void MonkeyWalk::act()
{
    QWidget *window = mainWindowOf(m_journey);
    // -1 means that no return is due. A window hidden at action 40 with a draw of 2 comes back at
    // action 42, or later if a trip home used those ticks, hence >= rather than ==.
    if (m_showAgainAt >= 0 && m_actions >= m_showAgainAt && window) {
        log(QStringLiteral("show the window again"));
        m_showAgainAt = -1;
        window->showNormal();
        window->activateWindow();
        return;
    }
    const struct {
        void (MonkeyWalk::*action)();
        int weight;
    } actions[] = {
        {&MonkeyWalk::click, 40},
        {&MonkeyWalk::rightClick, 4},
        {&MonkeyWalk::wheel, 10},
        {&MonkeyWalk::drag, 7},
        {&MonkeyWalk::key, 15},
        {&MonkeyWalk::type, 8},
        {&MonkeyWalk::windowChange, 3},
        {&MonkeyWalk::scriptToggle, 2},
        {&MonkeyWalk::back, 7},
    };
    int total = 0;
    for (const auto &entry : actions)
        total += entry.weight;
    // The weights add up to 96, so the draw is 0 to 95. A draw of 45 passes click (40, leaving 5)
    // and rightClick (4, leaving 1) and lands on wheel. Changing a weight or the order changes
    // what existing seeds do.
    int draw = randomInt(0, total - 1);
    for (const auto &entry : actions) {
        if (draw < entry.weight) {
            (this->*entry.action)();
            return;
        }
        draw -= entry.weight;
    }
}

// Closes menus and dialogs so that the run can end with the window as the walk left it.
void MonkeyWalk::unwind()
{
    // Each call closes at most one thing and returns, so that the next tick looks afresh at what
    // is open. Menus come before dialogs, since a menu may have been opened from a dialog.
    QWidget *window = mainWindowOf(m_journey);
    if (window && !window->isVisible()) {
        log(QStringLiteral("show the window again"));
        window->showNormal();
    }
    if (QWidget *popup = QApplication::activePopupWidget()) {
        log(QStringLiteral("close the menu ") + describe(popup));
        // Escape is tried first, as a reader would. The count is shared by menus and modal widgets
        // that are no QDialog; from the twenty-first try on, the widget is closed directly so that
        // one ignoring Escape cannot hold up the end.
        if (++m_unwindAttempts > 20)
            popup->close();
        else
            m_journey.pressKey(Qt::Key_Escape);
        return;
    }
    if (QWidget *modal = QApplication::activeModalWidget()) {
        log(QStringLiteral("close the dialog ") + describe(modal));
        // reject() also ends a dialog's exec(), which lets the action that opened it return.
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else if (++m_unwindAttempts > 20)
            modal->close();
        else
            m_journey.pressKey(Qt::Key_Escape);
        return;
    }
    m_done = true;
}

// One step towards the home page per call. True ends the trip, whether the page was reached or the
// attempts ran out; false asks for another call at the next tick.
bool MonkeyWalk::homeStep()
{
    QWidget *window = mainWindowOf(m_journey);
    if (window && !window->isVisible()) {
        log(QStringLiteral("home: show the window again"));
        // Cancels the return that windowChange() had planned, which would otherwise show the
        // window a second time.
        m_showAgainAt = -1;
        window->showNormal();
        return false;
    }
    if (QWidget *popup = QApplication::activePopupWidget()) {
        log(QStringLiteral("home: Escape closes the menu ") + describe(popup));
        m_journey.pressKey(Qt::Key_Escape);
    } else if (QWidget *modal = QApplication::activeModalWidget()) {
        log(QStringLiteral("home: close the dialog ") + describe(modal));
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            m_journey.pressKey(Qt::Key_Escape);
    } else if (!m_journey.visible(QStringLiteral("homePage"))) {
        log(QStringLiteral("home: Alt+Left"));
        m_journey.pressKey(Qt::Key_Left, Qt::AltModifier);
    } else if (QWidget *tab = m_journey.visible(QStringLiteral("home-root-tab-home"))) {
        log(QStringLiteral("home: the home tab"));
        m_journey.click(tab);
        return true;
    } else {
        log(QStringLiteral("home: the home page without its tabs"));
        return true;
    }
    // tick() starts a trip with 15 attempts, so the fifteenth step that has not arrived gives up.
    // Showing a hidden window returned earlier and costs none.
    if (--m_homeAttempts <= 0) {
        log(QStringLiteral("home: not reached; the walk goes on where it is"));
        return true;
    }
    return false;
}

void MonkeyWalk::log(const QString &line)
{
    // The line goes in as the last argument, so a %1 inside a widget's text is not taken for a
    // place to fill. Action 12 at 3412 ms starts its entry with "#12 3.4s".
    const QString entry
        = QStringLiteral("#%1 %2s %3").arg(m_actions).arg(double(m_clock.elapsed()) / 1000.0, 0, 'f', 1).arg(line);
    m_last.push_back(entry);
    while (m_last.size() > size_t(kRememberedActions))
        m_last.pop_front();
    if (!line.startsWith(QLatin1String("  ")))
        m_current = entry;
    // Flushed line by line, so that the steps before a crash are in the file when the starting
    // test reads it.
    m_logFile.write(entry.toUtf8() + '\n');
    m_logFile.flush();
}

void MonkeyWalk::fail(const QString &why)
{
    // Put together before the log() call below, which makes the failure line itself the current
    // step.
    const QString failure = why + QStringLiteral(" (at ") + m_current + u')';
    log(QStringLiteral("FAILURE: ") + failure);
    {
        const std::lock_guard lock(m_failuresMutex);
        m_failures.append(failure);
    }
    // Taken before unwind() closes anything, so the picture shows the window at the failure. The
    // mutex is free again here, as a Qt message raised while grabbing would come back to
    // noteMessage() and need it.
    savePicture(picturePath());
    m_ending = true;
}

void MonkeyWalk::checkStall()
{
    // Read and reset in one step, so that one stall is reported once and a new one noted by the
    // watchdog in between is not lost.
    const qint64 stall = m_worstStallMs.exchange(0);
    if (stall > kStallMs)
        fail(QStringLiteral("the UI thread was busy for %1 ms without answering").arg(stall));
}

void MonkeyWalk::checkBlank()
{
    QWidget *window = mainWindowOf(m_journey);
    // A hidden or minimised window shows nothing to judge, and a menu draws in a window of its
    // own. The blank time starts over after each of these.
    if (!window || !window->isVisible() || window->isMinimized() || QApplication::activePopupWidget()) {
        m_blankSinceMs = -1;
        return;
    }
    // Samples a grid of 32 by 24 points, each 3 pixels in: an image 1280 wide is read at x = 3, 43
    // and so on to 1243. A second colour at any point means not blank; what falls between the
    // points goes unseen. The window must be over 96 wide and 72 high for every point to lie in
    // it.
    const QImage image = window->grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < 24 && colours.size() < 2; ++y) {
        for (int x = 0; x < 32; ++x)
            colours.insert(image.pixel((x * image.width()) / 32 + 3, (y * image.height()) / 24 + 3));
    }
    if (colours.size() >= 2) {
        m_blankSinceMs = -1;
        return;
    }
    // A page may be blank for a moment while it builds; one that stays blank is a fault.
    if (m_blankSinceMs < 0)
        m_blankSinceMs = m_clock.elapsed();
    else if (m_clock.elapsed() - m_blankSinceMs >= kBlankForMs)
        fail(QStringLiteral("the window has been blank for %1 s").arg((m_clock.elapsed() - m_blankSinceMs) / 1000));
}

void MonkeyWalk::savePicture(const QString &path)
{
    if (QWidget *window = mainWindowOf(m_journey))
        window->grab().save(path);
}

QList<QWidget *> MonkeyWalk::reachableWidgets() const
{
    // A popup, or failing that a modal widget, keeps input from the windows behind it, so only its
    // own widgets count as reachable while it is open.
    QWidget *root = QApplication::activePopupWidget();
    if (!root)
        root = QApplication::activeModalWidget();
    QList<QWidget *> roots;
    if (root) {
        roots.append(root);
    } else {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->isVisible())
                roots.append(top);
        }
    }
    QList<QWidget *> found;
    for (QWidget *top : std::as_const(roots)) {
        QList<QWidget *> widgets = top->findChildren<QWidget *>();
        widgets.prepend(top);
        for (QWidget *widget : std::as_const(widgets)) {
            // isVisible() stays true for a widget scrolled out of sight, hence the look at its
            // visible region. That test also comes before isUncovered(), which needs a part that
            // shows to find its middle.
            if (widget->isVisible() && widget->isEnabled() && widget->width() >= 4 && widget->height() >= 4
                && !widget->visibleRegion().isEmpty() && isUncovered(widget))
                found.append(widget);
        }
    }
    // The same screen gives the same order, whatever order Qt keeps its children in.
    std::sort(found.begin(), found.end(), [](const QWidget *a, const QWidget *b) {
        // pick() turns a random number into a place in this list, so the seed chooses the same
        // widget again only if the order is the same.
        const QPoint pa = a->mapToGlobal(QPoint());
        const QPoint pb = b->mapToGlobal(QPoint());
        return std::make_tuple(a->objectName(), QString::fromLatin1(a->metaObject()->className()), pa.y(), pa.x(),
                   a->width(), a->height())
            < std::make_tuple(b->objectName(), QString::fromLatin1(b->metaObject()->className()), pb.y(), pb.x(),
                b->width(), b->height());
    });
    return found;
}

QWidget *MonkeyWalk::pick(const QList<QWidget *> &widgets, const std::function<double(QWidget *)> &weight)
{
    std::vector<double> weights;
    weights.reserve(size_t(widgets.size()));
    double total = 0;
    for (QWidget *widget : widgets) {
        weights.push_back(std::max(0.0, weight(widget)));
        total += weights.back();
    }
    // An empty list or weights of zero throughout give null without using up a random number.
    // Callers rely on null to mean that no widget of their kind is in reach.
    if (total <= 0)
        return nullptr;
    // With weights 6, 0 and 1.5 the draw lies below 7.5. A draw of 6.4 leaves 0.4 after the first,
    // passes over the zero and picks the third.
    double draw = std::uniform_real_distribution<double>(0, total)(m_random);
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        if (draw < weights[size_t(i)] && weights[size_t(i)] > 0)
            return widgets[i];
        draw -= weights[size_t(i)];
    }
    return nullptr;
}

QPoint MonkeyWalk::randomPointIn(const QWidget *widget)
{
    // The bounding box of what shows may take in spots covered by another widget, so callers that
    // send events themselves ask landsOn() who is really there.
    QRect area = widget->visibleRegion().boundingRect() & widget->rect();
    if (area.isEmpty())
        area = widget->rect();
    return {randomInt(area.left(), area.right()), randomInt(area.top(), area.bottom())};
}

int MonkeyWalk::randomInt(int low, int high)
{
    if (high <= low)
        return low;
    // Both ends are included, so randomInt(0, 9) < 7 holds in seven cases out of ten.
    return int(std::uniform_int_distribution<qint64>(low, high)(m_random));
}

QString MonkeyWalk::describe(const QWidget *widget) const
{
    // key() and type() pass whatever has the focus, which may be nothing.
    if (!widget)
        return QStringLiteral("nothing");
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        text += QStringLiteral(" '") + widget->objectName() + u'\'';
    QString shown;
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        shown = button->text();
    else if (const auto *label = qobject_cast<const QLabel *>(widget))
        shown = label->text();
    if (!shown.isEmpty())
        text += QStringLiteral(" \"") + shown.left(30) + u'"';
    // Adds the nearest named ancestor, passing over Qt's internal qt_ names, so that a nameless
    // widget can still be found from the log.
    for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (!up->objectName().isEmpty() && !up->objectName().startsWith(QLatin1String("qt_"))) {
            text += QStringLiteral(" in '") + up->objectName() + u'\'';
            break;
        }
    }
    return text;
}

void MonkeyWalk::tap(QWidget *widget, QPoint at)
{
    // The point goes through global coordinates into the widget's own window, which for a dialog
    // or menu is not the main one.
    QWidget *window = widget->window();
    m_journey.clickAt(window, window->mapFromGlobal(widget->mapToGlobal(at)));
}

void MonkeyWalk::click()
{
    static const QRegularExpression likely(QStringLiteral("card|row|tab|tile|item|thumb|chip|cover|book"),
        QRegularExpression::CaseInsensitiveOption);
    // The first test that matches decides: a button whose name contains "tab" weighs 6, not 5. A
    // nameless plain widget at 0.2 is thirty times less likely than a button but still gets its
    // turn.
    QWidget *target = pick(reachableWidgets(), [](QWidget *widget) -> double {
        if (qobject_cast<QAbstractButton *>(widget))
            return 6;
        if (qobject_cast<QTabBar *>(widget) || qobject_cast<QAbstractItemView *>(widget))
            return 4;
        if (likely.match(widget->objectName()).hasMatch())
            return 5;
        if (isTextInput(widget))
            return 1.5;
        if (!widget->objectName().isEmpty() && !widget->objectName().startsWith(QLatin1String("qt_")))
            return 1;
        return 0.2;
    });
    if (!target) {
        log(QStringLiteral("click: nothing to click"));
        return;
    }
    if (auto *tabs = qobject_cast<QTabBar *>(target); tabs && tabs->count() > 0) {
        const int tab = randomInt(0, tabs->count() - 1);
        log(QStringLiteral("click tab %1 of ").arg(tab) + describe(target));
        tap(tabs, tabs->tabRect(tab).center());
        return;
    }
    if (auto *view = qobject_cast<QAbstractItemView *>(target); view && view->model()) {
        const int rows = view->model()->rowCount(view->rootIndex());
        if (rows > 0) {
            const int row = randomInt(0, rows - 1);
            const QRect rect = view->visualRect(view->model()->index(row, 0, view->rootIndex()));
            // A row scrolled out of view has no place to tap. Such a draw, like an empty view,
            // falls through to a tap at a random point of the view.
            if (view->viewport()->rect().intersects(rect)) {
                log(QStringLiteral("click row %1 of ").arg(row) + describe(target));
                tap(view->viewport(), rect.center());
                return;
            }
        }
    }
    // Seven button clicks in ten go through the driver's click(); the rest fall through to a
    // random point, so that edges and corners are hit as well.
    if (qobject_cast<QAbstractButton *>(target) && randomInt(0, 9) < 7) {
        log(QStringLiteral("click ") + describe(target));
        m_journey.click(target);
        return;
    }
    const QPoint at = randomPointIn(target);
    log(QStringLiteral("tap (%1,%2) on ").arg(at.x()).arg(at.y()) + describe(target));
    tap(target, at);
}

void MonkeyWalk::rightClick()
{
    QWidget *widget = pick(reachableWidgets(), [](QWidget *candidate) {
        return candidate->objectName().isEmpty() || candidate->objectName().startsWith(QLatin1String("qt_")) ? 0.3
                                                                                                              : 1.0;
    });
    if (!widget)
        return;
    const QPoint at = randomPointIn(widget);
    // Any of the events below may delete the target. The QPointer then turns null, and it is
    // checked before each further event.
    QPointer<QWidget> target = landsOn(widget, at);
    log(QStringLiteral("right-click (%1,%2) on ").arg(at.x()).arg(at.y()) + describe(target));
    const QPoint local = target->mapFromGlobal(widget->mapToGlobal(at));
    const QPoint global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    if (!target)
        return;
    // Sent by hand, because Qt derives a context menu event from the window system's mouse input
    // and not from a press given straight to a widget. If the handler runs a menu with exec(), the
    // release below follows only once that menu has closed.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, local, global);
    QApplication::sendEvent(target, &menu);
    if (!target)
        return;
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

void MonkeyWalk::wheel()
{
    QWidget *widget = pick(reachableWidgets(), [](QWidget *candidate) {
        return qobject_cast<QAbstractScrollArea *>(candidate) ? 4.0 : 0.3;
    });
    if (!widget)
        return;
    // A scroll area takes wheel events through its viewport, so the point is chosen there and not
    // on the frame or the scroll bars.
    if (auto *area = qobject_cast<QAbstractScrollArea *>(widget))
        widget = area->viewport();
    const QPoint at = randomPointIn(widget);
    QPointer<QWidget> target = landsOn(widget, at);
    const int notches = randomInt(1, 4) * (randomInt(0, 1) ? 1 : -1);
    const bool sideways = randomInt(0, 4) == 0;
    log(QStringLiteral("wheel %1 notches %2 at (%3,%4) on ")
            .arg(notches)
            .arg(sideways ? QStringLiteral("sideways") : QStringLiteral("up/down"))
            .arg(at.x())
            .arg(at.y())
        + describe(target));
    const QPointF local = target->mapFromGlobal(widget->mapToGlobal(at));
    const QPointF global = widget->mapToGlobal(QPointF(at));
    for (int notch = 0; notch < std::abs(notches) && target; ++notch) {
        // Qt counts wheel angles in eighths of a degree, so 120 is one 15-degree notch. Three
        // notches are sent as three events, not as one of 360.
        const QPoint delta = sideways ? QPoint(notches > 0 ? 120 : -120, 0) : QPoint(0, notches > 0 ? 120 : -120);
        QWheelEvent event(
            local, global, QPoint(), delta, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    }
}

void MonkeyWalk::drag()
{
    static const QRegularExpression pages(
        QStringLiteral("page|reader|curl|scroll|viewer"), QRegularExpression::CaseInsensitiveOption);
    // Widgets under 150 pixels either way weigh zero, as there is little room for a swipe in them.
    QWidget *widget = pick(reachableWidgets(), [](QWidget *candidate) -> double {
        if (candidate->width() < 150 || candidate->height() < 150)
            return 0;
        return pages.match(candidate->objectName()).hasMatch() ? 4 : 0.5;
    });
    if (!widget)
        return;
    const QPoint from = randomPointIn(widget);
    const bool sideways = randomInt(0, 9) < 7;
    const int span = sideways ? widget->width() : widget->height();
    // A draw of 45 on a span of 800 gives 360 pixels, in either direction. The end may lie outside
    // the widget, as it may when a real drag leaves it.
    const int distance = (span * randomInt(30, 80)) / 100 * (randomInt(0, 1) ? 1 : -1);
    const QPoint to = from + (sideways ? QPoint(distance, 0) : QPoint(0, distance));
    QPointer<QWidget> target = landsOn(widget, from);
    log(QStringLiteral("drag (%1,%2) to (%3,%4) on ").arg(from.x()).arg(from.y()).arg(to.x()).arg(to.y())
        + describe(target));
    // The widget that took the press gets every move and the release, as a grabbing mouse does.
    const QPoint origin = target->mapFromGlobal(widget->mapToGlobal(QPoint()));
    const QPoint globalOrigin = widget->mapToGlobal(QPoint());
    // Takes points in the picked widget's coordinates and shifts them into the target's, which may
    // be a child. A move names no button as its cause but keeps the left one in the held buttons,
    // which is how a widget tells a drag from a hover.
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        if (!target)
            return;
        QMouseEvent event(
            type, QPointF(at + origin), QPointF(at + globalOrigin),
            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    constexpr int kSteps = 8;
    // Multiplied before dividing, so that the eighth move ends exactly on the target point; a drag
    // of 360 goes in moves of 45.
    for (int step = 1; step <= kSteps; ++step)
        send(QEvent::MouseMove, from + (to - from) * step / kSteps, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

void MonkeyWalk::key()
{
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *name;
    } keys[] = {
        {Qt::Key_Left, Qt::NoModifier, "Left"},
        {Qt::Key_Right, Qt::NoModifier, "Right"},
        {Qt::Key_Up, Qt::NoModifier, "Up"},
        {Qt::Key_Down, Qt::NoModifier, "Down"},
        {Qt::Key_PageUp, Qt::NoModifier, "Page Up"},
        {Qt::Key_PageDown, Qt::NoModifier, "Page Down"},
        {Qt::Key_Space, Qt::NoModifier, "Space"},
        {Qt::Key_Escape, Qt::NoModifier, "Escape"},
        {Qt::Key_Tab, Qt::NoModifier, "Tab"},
        {Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Tab"},
        {Qt::Key_Return, Qt::NoModifier, "Return"},
        {Qt::Key_Home, Qt::NoModifier, "Home"},
        {Qt::Key_End, Qt::NoModifier, "End"},
        {Qt::Key_Left, Qt::AltModifier, "Alt+Left"},
    };
    const auto &chosen = keys[randomInt(0, int(std::size(keys)) - 1)];
    log(QStringLiteral("key %1 in ").arg(QString::fromLatin1(chosen.name)) + describe(QApplication::focusWidget()));
    // Space and Return carry the text a real keyboard would send with them; the other keys have
    // none.
    const QString text = chosen.key == Qt::Key_Space ? QStringLiteral(" ")
        : chosen.key == Qt::Key_Return               ? QStringLiteral("\r")
                                                     : QString();
    m_journey.pressKey(chosen.key, chosen.modifiers, text);
}

void MonkeyWalk::type()
{
    QPointer<QWidget> field = QApplication::focusWidget();
    if (!isTextInput(field)) {
        field = pick(reachableWidgets(), [](QWidget *candidate) { return isTextInput(candidate) ? 1.0 : 0.0; });
        if (!field) {
            // With no text field in reach the turn becomes a single key press.
            key();
            return;
        }
        log(QStringLiteral("focus ") + describe(field));
        tap(field, field->rect().center());
        // The tap may have closed the page and deleted the field, which leaves the QPointer null.
        if (field && field->isVisible())
            field->setFocus(Qt::MouseFocusReason);
    }
    const QString text = typedTexts().at(randomInt(0, int(typedTexts().size()) - 1));
    const bool submit = randomInt(0, 9) < 3;
    // Names the widget that has the focus now, which after the tap need not be the field that was
    // picked.
    log(QStringLiteral("type \"%1\"%2 into ").arg(text.left(40), submit ? QStringLiteral(" and Return") : QString())
        + describe(QApplication::focusWidget()));
    for (const QChar c : text) {
        // Qt's key codes for Latin letters are their capitals' code points, so 'a' gives Key_A.
        // The character itself travels as the text, with its case kept.
        const Qt::Key key = c == u' ' ? Qt::Key_Space : Qt::Key(c.toUpper().unicode());
        m_journey.pressKey(key, Qt::NoModifier, QString(c));
    }
    if (submit)
        m_journey.pressKey(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
}

void MonkeyWalk::windowChange()
{
    QWidget *window = mainWindowOf(m_journey);
    if (!window)
        return;
    switch (randomInt(0, 4)) {
    case 0: {
        const QSize size(randomInt(480, 1600), randomInt(360, 1100));
        log(QStringLiteral("resize the window to %1 x %2").arg(size.width()).arg(size.height()));
        window->resize(size);
        break;
    }
    case 1:
        log(QStringLiteral("hide the window"));
        window->hide();
        // The return is planned in actions, not in time, so that one to three actions meet the
        // program while its window is away.
        m_showAgainAt = m_actions + randomInt(1, 3);
        break;
    case 2:
        log(QStringLiteral("minimise the window"));
        window->showMinimized();
        m_showAgainAt = m_actions + randomInt(1, 3);
        break;
    case 3: {
        log(QStringLiteral("the window loses the focus and gets it back"));
        // The two events go straight to the window, so its handlers run without another window
        // having to take the focus.
        QEvent away(QEvent::WindowDeactivate);
        QApplication::sendEvent(window, &away);
        QEvent back(QEvent::WindowActivate);
        QApplication::sendEvent(window, &back);
        window->activateWindow();
        break;
    }
    default: {
        QWidget *focus = pick(
            reachableWidgets(), [](QWidget *candidate) { return candidate->focusPolicy() != Qt::NoFocus ? 1.0 : 0.0; });
        if (!focus)
            return;
        log(QStringLiteral("move the focus to ") + describe(focus));
        focus->setFocus(Qt::OtherFocusReason);
        break;
    }
    }
}

void MonkeyWalk::scriptToggle()
{
    QWidget *toggle = pick(reachableWidgets(), [](QWidget *candidate) {
        return candidate->objectName().contains(QLatin1String("script"), Qt::CaseInsensitive) ? 1.0 : 0.0;
    });
    // With no toggle on the screen the turn is spent on an ordinary click.
    if (!toggle) {
        click();
        return;
    }
    log(QStringLiteral("script toggle ") + describe(toggle));
    m_journey.click(toggle);
}

void MonkeyWalk::back()
{
    // Anchored at the end of the name, so "reader-back" matches and "background" does not.
    static const QRegularExpression backs(QStringLiteral("(back|close)$"), QRegularExpression::CaseInsensitiveOption);
    QWidget *button = pick(reachableWidgets(), [](QWidget *candidate) {
        return backs.match(candidate->objectName()).hasMatch() ? 1.0 : 0.0;
    });
    // With a back button in reach it is used six times in ten. The rest, or every turn without
    // one, is shared evenly by the mouse's back button, Alt+Left and Escape: one in three for the
    // mouse, then half of what remains for each key.
    if (button && randomInt(0, 9) < 6) {
        log(QStringLiteral("back by ") + describe(button));
        m_journey.click(button);
    } else if (QWidget *under = pick(reachableWidgets(), [](QWidget *) { return 1.0; }); under && randomInt(0, 2) == 0) {
        // The mouse's back button, over whatever the pointer rests on.
        const QPoint at = randomPointIn(under);
        log(QStringLiteral("back by the mouse's back button at (%1,%2) on ").arg(at.x()).arg(at.y()) + describe(under));
        const QPoint global = under->mapToGlobal(at);
        QPointer<QWidget> target = landsOn(under, at);
        const QPoint local = target->mapFromGlobal(global);
        QMouseEvent press(
            QEvent::MouseButtonPress, QPointF(local), QPointF(global), Qt::BackButton, Qt::BackButton, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        if (target) {
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(local), QPointF(global), Qt::BackButton,
                Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(target, &release);
        }
    } else if (randomInt(0, 1)) {
        log(QStringLiteral("back by Alt+Left"));
        m_journey.pressKey(Qt::Key_Left, Qt::AltModifier);
    } else {
        log(QStringLiteral("back by Escape"));
        m_journey.pressKey(Qt::Key_Escape);
    }
}
