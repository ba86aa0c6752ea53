/*
 * Places a page by walking up its parents: isTopPage() checks that it is, or sits inside, the
 * navigator's uncovered page, and lifecycleWatcherAbove() takes the watcher of the nearest
 * listener above it.
 */
#include "app/widgets/kit/page_standing.h"

#include "app/services/startup/app_lifecycle_listener.h"
#include "app/widgets/kit/navigator.h"

namespace pageStanding {

bool isTopPage(const QWidget *page)
{
    const Navigator *navigator = Navigator::of(page);
    if (!navigator)
        return page->isVisible();
    const QWidget *top = navigator->currentWidget();
    // The popped mark rules out a page whose deferred deletion is still pending.
    return top != nullptr && (top == page || top->isAncestorOf(page)) && !Navigator::isPopped(page);
}

WindowLifecycleWatcher *lifecycleWatcherAbove(const QWidget *page)
{
    for (QWidget *at = page->parentWidget(); at != nullptr; at = at->parentWidget()) {
        if (auto *listener = qobject_cast<AppLifecycleListener *>(at))
            return listener->watcher();
    }
    return nullptr;
}

} // namespace pageStanding
