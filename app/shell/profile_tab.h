#pragma once

#include "app/screens/home/home_page.h"

// The home page's profile tab: the profile screen over the tab's sources, with the support panel and the reading
// reminders when the page has them.
HomePage::ProfileTab makeProfileTab(HomePage::ProfileTabInputs inputs);
