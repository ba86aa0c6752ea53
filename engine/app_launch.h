#pragma once

#include "engine/binary_messenger.h"
#include "engine/engine_application.h"

class QWidget;

// What the engine hands App's entry: App's end of the messenger, its only way to the host, and the widget App
// fills. Plain data only; App keeps copies of the messenger as it needs.
struct AppLaunch {
    BinaryMessenger messenger;
    QWidget *contentArea = nullptr;
    // Installs the guard the host's application object runs every event delivery through; null when the host's
    // application object is a plain QApplication.
    void (*installEventDeliveryGuard)(EventDeliveryGuard guard) = nullptr;
};

// App's exported entry: extern "C" void zelmoraAppMain(const AppLaunch &launch).
using AppEntry = void (*)(const AppLaunch &launch);
inline constexpr const char *kAppEntrySymbol = "zelmoraAppMain";
