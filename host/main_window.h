#pragma once

#include <QMainWindow>
#include <QRect>
#include <memory>

class AiSecretaryR4Bridge;
class AiVoiceAudioExportBridge;
class EngineViewController;
class ZelmoraTtsBridge;

// The main window: hosts the engine (and so App) and owns the native bridges of the speech engines, which live as
// long as the window.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The window as loaded, with its frame (the content rectangle); the bridges stay empty until awakeFromNib.
    explicit MainWindow(const QRect &frame, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Finishes loading: starts the engine inside the window, keeping the window's frame, registers the plug-ins and
    // creates the bridges on the engine's messenger.
    void awakeFromNib();

    EngineViewController *engineViewController() const { return m_engineViewController; }
    AiSecretaryR4Bridge *secretary() const { return m_secretary.get(); }
    AiVoiceAudioExportBridge *voiceAudioExport() const { return m_voiceAudioExport.get(); }
    ZelmoraTtsBridge *zelmoraTts() const { return m_zelmoraTts.get(); }

private:
    EngineViewController *m_engineViewController = nullptr;
    std::unique_ptr<AiSecretaryR4Bridge> m_secretary;
    std::unique_ptr<AiVoiceAudioExportBridge> m_voiceAudioExport;
    std::unique_ptr<ZelmoraTtsBridge> m_zelmoraTts;
};
