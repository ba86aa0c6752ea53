#pragma once

#include "app/controllers/profile/profile_controller.h"
#include "app/screens/home/home_page.h"

class AppServices;

// The profile tab, made from the owner: the profile screen and its sources.
namespace profilePages {

// The owner's user, book, course and progress services, the shared library database, reader journey and update
// check; the profile's own overview service ends when the last copy of the sources goes.
ProfileController::Sources profileSources(AppServices &owner);
// The profile screen over the tab's sources, with the support panel and the reading reminders when the page has
// them.
HomePage::ProfileTab makeProfileTab(HomePage::ProfileTabInputs inputs);

} // namespace profilePages
