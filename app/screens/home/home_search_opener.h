#pragma once

#include <qcoro/qcorotask.h>

class Clock;
class QWidget;

// Pushes the unified search over the navigator holding `context`, with the process's sources and the home page's
// openers, and completes when it is closed.
QCoro::Task<> openHomeSearch(QWidget *context, Clock &clock);
