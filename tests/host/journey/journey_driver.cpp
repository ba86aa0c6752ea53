#include "tests/host/journey/journey_driver.h"

#include "app/services/error_reporting/global_error_handler.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "engine/platform_preferences.h"
#include "host/app_delegate.h"
#include "host/bundle_info.h"
#include "host/main_window.h"
#include "tests/support/program_world.h"
#include "tests/support/test_paths.h"
#include "tools/stand_in/backend_stand_in.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QWheelEvent>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

bool isShown(const QWidget *widget)
{
    return widget && widget->isVisible() && widget->window() && widget->window()->isVisible();
}

} // namespace

JourneyDriver::JourneyDriver(QString home, int port)
    : m_home(std::move(home))
    , m_port(port)
{
    // The reader's folders, shared by every run of the journey, in place of the test program's private ones.
    programWorld::useHome(m_home);
    programWorld::reachStandInAt(m_port);
    // Reduced motion unless the run says otherwise: most steps need not wait for animations.
    if (!qEnvironmentVariableIsSet("ZELMORA_REDUCE_MOTION"))
        qputenv("ZELMORA_REDUCE_MOTION", "1");
}

JourneyDriver::~JourneyDriver()
{
    // As the program ends: its event loop returns, which tells the application that it is about to quit (the
    // program ends its services then, while the application object lives), and only then do the window and the
    // delegate go. Services left to the process's end would close their connections after the application object.
    if (m_window && !m_ended) {
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
        EXPECT_EQ(GlobalErrorHandler::instance(), nullptr) << "the program's services outlived its event loop";
    }
    m_delegate.reset();
    m_window.reset();
}

bool JourneyDriver::runUntilTheProgramEnds(const std::function<void()> &action, std::chrono::milliseconds limit)
{
    QTimer::singleShot(0, qApp, action);
    bool endedByItself = true;
    QTimer limiter;
    limiter.setSingleShot(true);
    QObject::connect(&limiter, &QTimer::timeout, qApp, [&endedByItself] {
        endedByItself = false;
        QCoreApplication::quit();
    });
    limiter.start(limit * kPaceFactor);
    QCoreApplication::exec();
    m_ended = true;
    if (!endedByItself)
        fail(QStringLiteral("the program did not end by itself within %1 s").arg(limit.count() * kPaceFactor / 1000));
    return endedByItself;
}

QString JourneyDriver::baseUrl() const
{
    return QStringLiteral("https://%1:%2").arg(BackendStandIn::kDefaultHost).arg(m_port);
}

void JourneyDriver::launch()
{
    // As the program's main: the bundle's names, its preferences, a 1200 by 800 window.
    BundleInfo bundle(BundleInfo::defaultResourcesDir());
    QApplication::setOrganizationName(QString());
    QApplication::setApplicationName(QStringLiteral("Zelmora"));
    if (!bundle.identifier().empty())
        QApplication::setOrganizationDomain(QString::fromStdString(bundle.identifier()));
    m_delegate = std::make_unique<AppDelegate>(std::move(bundle), PlatformPreferences::instance());
    m_window = std::make_unique<MainWindow>(QRect(0, 0, 1200, 800));
    m_window->awakeFromNib();
    m_delegate->setMainWindow(m_window.get());
    m_window->show();
    m_delegate->applicationDidFinishLaunching();
}

QWidget *JourneyDriver::window() const
{
    return m_window.get();
}

void JourneyDriver::beginStep(QString name)
{
    m_step = std::move(name);
    std::printf("[journey] %s\n", qPrintable(m_step));
    std::fflush(stdout);
}

bool JourneyDriver::waitUntil(
    const QString &what, const std::function<bool()> &condition, std::chrono::milliseconds limit)
{
    const std::chrono::milliseconds allowed = limit * kPaceFactor;
    const QDeadlineTimer deadline(allowed);
    while (!condition()) {
        if (deadline.hasExpired()) {
            fail(QStringLiteral("waited %1 s for %2").arg(allowed.count() / 1000.0).arg(what));
            return false;
        }
        // The program runs on this thread: waiting is running its event loop.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

QWidget *JourneyDriver::waitForWidget(const QString &objectName, std::chrono::milliseconds limit)
{
    QWidget *found = nullptr;
    waitUntil(
        objectName + QStringLiteral(" to be shown"), [&] { return (found = visible(objectName)) != nullptr; }, limit);
    return found;
}

void JourneyDriver::settle(std::chrono::milliseconds span)
{
    const QDeadlineTimer deadline(span);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

QList<QWidget *> JourneyDriver::visibleWithPrefix(const QString &prefix) const
{
    QList<QWidget *> shown;
    for (QWidget *widget : QApplication::allWidgets()) {
        if (widget->objectName().startsWith(prefix) && isShown(widget))
            shown.append(widget);
    }
    return shown;
}

QWidget *JourneyDriver::visible(const QString &objectName) const
{
    for (QWidget *widget : QApplication::allWidgets()) {
        if (widget->objectName() == objectName && isShown(widget))
            return widget;
    }
    return nullptr;
}

QStringList JourneyDriver::visibleNames(const QString &prefix) const
{
    QStringList names;
    for (QWidget *widget : visibleWithPrefix(prefix)) {
        if (!widget->objectName().isEmpty() && !widget->objectName().startsWith(QLatin1String("qt_")))
            names.append(widget->objectName());
    }
    names.removeDuplicates();
    names.sort();
    return names;
}

void JourneyDriver::click(QWidget *widget)
{
    if (!widget)
        return;
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        button->click();
        return;
    }
    clickAt(widget, widget->rect().center());
}

void JourneyDriver::clickAt(QWidget *widget, QPoint point)
{
    if (!widget)
        return;
    // A tap lands on the deepest widget under the finger, as it would on screen.
    QPointer<QWidget> target = widget->childAt(point);
    if (!target)
        target = widget;
    const QPointF at = target->mapFrom(widget, point);
    const QPointF global = widget->mapToGlobal(QPointF(point));
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    // The press may end what was under the finger (a menu closing).
    if (!target)
        return;
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

bool JourneyDriver::revealAndClick(const QString &objectName)
{
    reveal(waitForWidget(objectName));
    QWidget *widget = waitForWidget(objectName);
    click(widget);
    return widget != nullptr;
}

QString JourneyDriver::shownText(QWidget *widget)
{
    if (const auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    if (const auto *text = qobject_cast<ZazeText *>(widget))
        return text->shownText();
    return {};
}

void JourneyDriver::reveal(QWidget *widget)
{
    for (QWidget *parent = widget ? widget->parentWidget() : nullptr; parent; parent = parent->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(parent))
            area->ensureWidgetVisible(widget, 0, 40);
    }
    QCoreApplication::processEvents();
}

void JourneyDriver::typeInto(QWidget *field, const QString &text)
{
    auto *edit = qobject_cast<QLineEdit *>(field);
    if (!edit && field)
        edit = field->findChild<QLineEdit *>();
    if (!edit) {
        fail(QStringLiteral("no text field to type into"));
        return;
    }
    edit->setFocus();
    edit->selectAll();
    edit->insert(text);
}

void JourneyDriver::wheel(QWidget *scrollArea, int notches)
{
    auto *area = qobject_cast<QAbstractScrollArea *>(scrollArea);
    if (!area) {
        fail(QStringLiteral("no list to scroll"));
        return;
    }
    QWidget *viewport = area->viewport();
    const QPointF centre = QRectF(viewport->rect()).center();
    for (int notch = 0; notch < std::abs(notches); ++notch) {
        QWheelEvent event(centre, viewport->mapToGlobal(centre), QPoint(), QPoint(0, notches > 0 ? 120 : -120),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    }
}

void JourneyDriver::pullToRefresh(QWidget *scrollArea)
{
    wheel(scrollArea, 2);
}

void JourneyDriver::pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    // An open menu takes the keys before the focused field, as on screen.
    QPointer<QWidget> target = QApplication::activePopupWidget();
    if (!target)
        target = QApplication::focusWidget();
    if (!target)
        target = m_window.get();
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    // The press may close what had the focus.
    if (!target)
        return;
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

QString JourneyDriver::screenshot(const QString &fileName)
{
    const QString folder = testPaths::build(QStringLiteral("journey"));
    QDir().mkpath(folder);
    const QString path = folder + u'/' + fileName;
    if (!m_window || !m_window->grab().save(path))
        fail(QStringLiteral("cannot write the screenshot ") + path);
    return path;
}

void JourneyDriver::fail(const QString &why)
{
    // The window as it was when the step failed, named after the step.
    QString picture = QStringLiteral("(no picture)");
    if (m_window) {
        const QString folder = testPaths::build(QStringLiteral("journey"));
        QDir().mkpath(folder);
        QString name = m_step;
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9.]+")), QStringLiteral("-"));
        const QString path = folder + QStringLiteral("/failed-") + name.left(80) + QStringLiteral(".png");
        if (m_window->grab().save(path))
            picture = path;
    }
    ADD_FAILURE() << "journey step \"" << m_step.toStdString() << "\": " << why.toStdString()
                  << "\n  the window shows: " << visibleNames().join(u' ').left(2000).toStdString()
                  << "\n  its picture: " << picture.toStdString();
}
