#pragma once

#include "app/controllers/home/home_discovery_sources.h"
#include "app/controllers/home/home_page_controller.h"
#include "app/controllers/home/home_search_controller.h"
#include "app/controllers/home_update_controller.h"
#include "app/controllers/settings_controller.h"
#include "app/screens/home/desktop_update_launch.h"
#include "app/screens/home/home_page.h"

class AppServices;
class BackgroundUpdateService;
class Clock;
class HomeSearchScreen;
class UpdateService;
struct UnifiedSearchOpening;

// The root page and the home tab's pages, made from the owner: the root page's services, the discovery view's and
// the home controller's sources, the unified search, the update check and launch, and the display settings.
namespace homePages {

// The owner's books and error reports, the process's store, interest log and Downloads saver, and a region service
// of the page's own (released with the last opener that holds it).
HomeDiscoverySources discoverySources(AppServices &owner);
// The home page's account, progress, recommendation and row sources over the owner's user and article services, a
// region service of its own (closed when the last copy of the dependencies goes), the shared book, snapshot,
// continue-reading, interest, recommendation and picture services, and a stand-in book-summary loader. The page adds
// the frame, the destinations, the snack bars and dialog, the update check, the contact and support.
HomePageController::Dependencies homePageDependencies(AppServices &owner);
// The owner's articles and courses, the shared catalogue client, library and snapshot service.
HomeSearchController::Sources searchSources(AppServices &owner);
// The unified search over the search sources with the opener's seed; its hits open through `opening`'s openers, or
// the window's destinations where it gives none.
HomeSearchScreen *makeHomeSearch(AppServices &owner, Clock &clock, UnifiedSearchOpening opening);
// The update check over the process's update services; the launch is left to the page, which runs the desktop
// update.
HomeUpdateController::Actions updateActions(BackgroundUpdateService &background, UpdateService &updates);
// The platform's installer.
DesktopUpdateLaunch::Steps desktopUpdateSteps();
// The session's preferences on the server and the region detection.
SettingsController::Dependencies settingsDependencies(Clock &clock);
// The root page's services: updates, support, contact, the profile tab and its sources, the home controller's and
// discovery view's sources, the navigation sound and the reading reminders.
HomePage::Services rootServices(AppServices &owner);

} // namespace homePages
