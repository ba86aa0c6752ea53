#include "host/main_window.h"

#include "engine/engine_view_controller.h"
#include "host/ai_secretary_r4_bridge.h"
#include "host/ai_voice_audio_export_bridge.h"
#include "host/host_log.h"
#include "host/register_generated_plugins.h"
#include "host/zelmora_tts_bridge.h"

MainWindow::MainWindow(const QRect &frame, QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Zelmora"));
    setGeometry(frame);
}

// The bridges go first (members are destroyed before the child widgets), while the engine's messenger still runs.
MainWindow::~MainWindow()
{
    // A window still shown (the application quit without closing it) is hidden here, while it is whole: what follows
    // the window's visibility rebuilds screens when it hides, which inside QWidget's destructor, among half-destroyed
    // children, crashed.
    hide();
}

void MainWindow::awakeFromNib()
{
    m_engineViewController = new EngineViewController(this);
    if (!m_engineViewController->run())
        qCWarning(hostLog, "[Zelmora] App could not be started: %s", qPrintable(m_engineViewController->errorString()));
    // Installing the controller may resize the window to its content; the window keeps the frame it was loaded with.
    const QRect frame = geometry();
    setCentralWidget(m_engineViewController);
    setGeometry(frame);
    RegisterGeneratedPlugins(*m_engineViewController);
    const BinaryMessenger messenger = m_engineViewController->binaryMessenger();
    m_secretary = std::make_unique<AiSecretaryR4Bridge>(messenger);
    m_voiceAudioExport = std::make_unique<AiVoiceAudioExportBridge>(messenger);
    m_zelmoraTts = std::make_unique<ZelmoraTtsBridge>(messenger);
}
