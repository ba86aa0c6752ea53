#pragma once

#include <string>

class PluginRegistrar;

// Hands out one registrar per plug-in key (the plug-in's class name).
class PluginRegistry {
public:
    virtual ~PluginRegistry() = default;
    // The same key always gets the same registrar.
    virtual PluginRegistrar &registrarForPlugin(const std::string &key) = 0;
};
