/*
 * Owns the plug-ins handed to it, so they live until the registrar is destroyed.
 */
#include "engine/plugin_registrar.h"

PluginRegistrar::PluginRegistrar(std::string key, BinaryMessenger messenger, QWidget *view)
    : m_key(std::move(key))
    , m_messenger(std::move(messenger))
    , m_view(view)
{
}

void PluginRegistrar::addPlugin(std::unique_ptr<EnginePlugin> plugin)
{
    m_plugins.push_back(std::move(plugin));
}
