#include "engine/engine_view_controller.h"

#include "engine/app_launch.h"
#include "engine/plugin_registrar.h"
#include "engine/thread_hand_off.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QLibrary>
#include <QVBoxLayout>
#include <optional>

namespace {

// The read of the system's font list, once per process; empty until started.
std::optional<threadHandOff::Spawned<void>> &fontListRead()
{
    static std::optional<threadHandOff::Spawned<void>> started;
    return started;
}

void waitForFontListRead()
{
    if (fontListRead())
        fontListRead()->waitForResult();
}

} // namespace

EngineViewController::EngineViewController(QWidget *parent, QString appLibrary)
    : QWidget(parent)
    , m_appLibrary(std::move(appLibrary))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_appLibrary.isEmpty())
        m_appLibrary = QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/libApp.so");
}

EngineViewController::~EngineViewController()
{
    m_messenger.shutdown();
}

bool EngineViewController::run()
{
    // Reading the system's font list is the dearest part of the first text App lays out: a worker reads it while
    // App loads and starts, and App's first text finds it read (the font database is thread-safe). A process that
    // ends soon after (a test, a failed start-up) waits for it while the application, and so the font database,
    // still stands: the read after it ends the process.
    if (!fontListRead()) {
        fontListRead() = threadHandOff::spawn([] { (void)QFontDatabase::families(); });
        qAddPostRoutine(&waitForFontListRead);
    }
    // App stays loaded for the life of the process: its code runs in handlers and widgets until the end.
    QLibrary library(m_appLibrary);
    auto entry = reinterpret_cast<AppEntry>(library.resolve(kAppEntrySymbol));
    if (!entry) {
        m_errorString = library.errorString();
        return false;
    }
    const bool guardable = dynamic_cast<EngineApplication *>(QCoreApplication::instance()) != nullptr;
    entry(AppLaunch {m_messenger.peer(), this, guardable ? &EngineApplication::setEventDeliveryGuard : nullptr});
    return true;
}

PluginRegistrar &EngineViewController::registrarForPlugin(const std::string &key)
{
    std::unique_ptr<PluginRegistrar> &registrar = m_registrars[key];
    if (!registrar) {
        registrar = std::make_unique<PluginRegistrar>(key, m_messenger, this);
        m_pluginKeys.push_back(key);
    }
    return *registrar;
}
