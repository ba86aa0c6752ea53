#pragma once

#include "engine/binary_messenger.h"
#include "engine/engine_plugin.h"

#include <memory>
#include <string>
#include <vector>

class QWidget;

// What one plug-in gets from the engine when it registers: the host end of the messenger, the view it is shown in,
// and a place to keep its objects alive.
class PluginRegistrar {
public:
    PluginRegistrar(std::string key, BinaryMessenger messenger, QWidget *view);

    const std::string &key() const { return m_key; }
    BinaryMessenger messenger() const { return m_messenger; }
    QWidget *view() const { return m_view; }

    void addPlugin(std::unique_ptr<EnginePlugin> plugin);
    std::size_t pluginCount() const { return m_plugins.size(); }

private:
    std::string m_key;
    BinaryMessenger m_messenger;
    QWidget *m_view;
    std::vector<std::unique_ptr<EnginePlugin>> m_plugins;
};
