#pragma once

#include <string>
#include <vector>

class PluginRegistry;

// Registers the build's native plug-ins with the engine, in a fixed order. The platform services (audio, pickers,
// notifications, secure store, preferences, ...) are layers inside App, so their rows ask for a registrar and
// register nothing; the video translation plug-in is the one native plug-in.
void RegisterGeneratedPlugins(PluginRegistry &registry);

// The plug-in keys in registration order.
const std::vector<std::string> &generatedPluginKeys();
