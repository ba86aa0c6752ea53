#pragma once

class QWidget;
class WindowLifecycleWatcher;

// Where a support page stands: whether it is its navigator's top page (a page on no navigator counts while it is
// visible), and the application lifecycle watcher of the wrapper around it, if any.
namespace pageStanding {

bool isTopPage(const QWidget *page);
WindowLifecycleWatcher *lifecycleWatcherAbove(const QWidget *page);

} // namespace pageStanding
