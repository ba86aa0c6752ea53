#pragma once

#include <qcoro/qcorotask.h>

class Clock;
class QWidget;
struct UnifiedSearchOpening;

// Pushes the unified search over the navigator holding `context`, with the process's sources, the opener's seed and
// its openers (the navigator's own where it gives none), and completes when it is closed.
QCoro::Task<> openHomeSearch(QWidget *context, Clock &clock, UnifiedSearchOpening opening);
