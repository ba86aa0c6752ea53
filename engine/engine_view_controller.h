#pragma once

#include "engine/binary_messenger.h"
#include "engine/plugin_registry.h"

#include <QString>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

class PluginRegistrar;

// The engine as the host window sees it: the content widget App is shown in, the bus whose host end native code
// answers on and whose App end App gets, and the registry of native plug-ins.
class EngineViewController : public QWidget, public PluginRegistry {
    Q_OBJECT
public:
    // appLibrary: App's shared library; empty means lib/libApp.so beside the program's bin/ folder.
    explicit EngineViewController(QWidget *parent = nullptr, QString appLibrary = {});
    // Stops the bus before the plug-ins go, so that nothing reaches a destroyed handler.
    ~EngineViewController() override;

    // Loads App and runs its entry inside this widget; false (with errorString) when App cannot be loaded.
    bool run();
    const QString &errorString() const { return m_errorString; }

    // The host end of the bus.
    BinaryMessenger binaryMessenger() const { return m_messenger; }

    PluginRegistrar &registrarForPlugin(const std::string &key) override;
    // Plug-in keys in the order their registrars were first asked for.
    const std::vector<std::string> &pluginKeys() const { return m_pluginKeys; }

private:
    QString m_appLibrary;
    QString m_errorString;
    BinaryMessenger m_messenger;
    std::map<std::string, std::unique_ptr<PluginRegistrar>> m_registrars;
    std::vector<std::string> m_pluginKeys;
};
