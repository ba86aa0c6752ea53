#pragma once

#include <QtGlobal>

class QWidget;

// The entry the engine view controller calls to start App inside the host window's content area.
extern "C" Q_DECL_EXPORT void zelmoraAppMain(QWidget *contentArea);
