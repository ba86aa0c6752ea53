#pragma once

#include "engine/app_launch.h"

#include <QtGlobal>

// The entry the engine view controller calls to start App inside the host window's content area. App reaches the
// host only over channels on launch.messenger.
extern "C" Q_DECL_EXPORT void zelmoraAppMain(const AppLaunch &launch);
