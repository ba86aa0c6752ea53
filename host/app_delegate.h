#pragma once

#include "host/bundle_info.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>

class EngineViewController;
struct MethodCall;
class MethodChannel;
class MethodResult;
class PlatformPreferences;
class QMainWindow;

// The application delegate: once launching has finished it installs the host's two utility channels, one for
// sign-in configuration and one that removes legacy copies of cached content from the preferences store.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    AppDelegate(BundleInfo bundle, PlatformPreferences &preferences, QObject *parent = nullptr);
    ~AppDelegate() override;

    // The main window whose engine the utility channels are installed on.
    void setMainWindow(QMainWindow *window) { m_mainWindow = window; }

    // Installs the utility channels on a later turn of the event loop; nothing happens when the delegate is gone.
    void applicationDidFinishLaunching();
    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
    bool applicationSupportsSecureRestorableState() const { return true; }

    MethodChannel *googleConfigChannel() const { return m_googleConfigChannel.get(); }
    MethodChannel *contentCacheChannel() const { return m_contentCacheChannel.get(); }

    // The application's Google client identifier as the sign-in configuration channel answers it: the bundle's
    // GIDClientID unless blank or an unexpanded placeholder, else GoogleService-Info's CLIENT_ID.
    static std::optional<std::string> resolveGoogleClientId(const BundleInfo &bundle);

private:
    void configureGoogleConfigChannel();
    EngineViewController *findEngineViewController() const;
    void removeLegacyContentKeys(const MethodCall &call, MethodResult result);

    BundleInfo m_bundle;
    PlatformPreferences &m_preferences;
    QPointer<QMainWindow> m_mainWindow;
    std::unique_ptr<MethodChannel> m_googleConfigChannel;
    std::unique_ptr<MethodChannel> m_contentCacheChannel;
};
