#include "host/application_main.h"

#include "engine/engine_application.h"
#include "engine/platform_preferences.h"
#include "host/app_delegate.h"
#include "host/bundle_info.h"
#include "host/main_window.h"

#include <QApplication>
#include <QScreen>

namespace {

// The main window's frame as the application describes it: 1200 by 800, centred on the primary screen.
QRect mainWindowFrame()
{
    QRect frame(0, 0, 1200, 800);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        frame.moveCenter(screen->availableGeometry().center());
    return frame;
}

} // namespace

int applicationMain(int argc, char **argv)
{
    // Qt Multimedia picks its back end before the application object exists.
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    // The web view's engine, loaded only when a video page first needs it, shares GL contexts from the start.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    EngineApplication application(argc, argv);
    BundleInfo bundle(BundleInfo::defaultResourcesDir());
    const std::optional<BundleInfo::Value> name = bundle.infoValue("CFBundleName");
    QApplication::setApplicationName(
        name && name->is_string() ? QString::fromStdString(name->get<std::string>()) : QStringLiteral("Zelmora"));
    const std::optional<BundleInfo::Value> version = bundle.infoValue("CFBundleShortVersionString");
    if (version && version->is_string())
        QApplication::setApplicationVersion(QString::fromStdString(version->get<std::string>()));
    if (!bundle.identifier().empty())
        QApplication::setOrganizationDomain(QString::fromStdString(bundle.identifier()));

    AppDelegate delegate(std::move(bundle), PlatformPreferences::instance());
    MainWindow window(mainWindowFrame());
    window.awakeFromNib();
    delegate.setMainWindow(&window);
    window.show();
    delegate.applicationDidFinishLaunching();
    return application.exec();
}
