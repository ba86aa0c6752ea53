#pragma once

#include "app/controllers/home/home_page_controller.h"

// The home page's account, progress and recommendation sources over the process's services: a user service of its
// own (closed when the last copy of the dependencies goes), the shared continue-reading, interest and
// recommendation services. The page adds the frame, the destinations, the update check, the contact and support.
HomePageController::Dependencies processHomePageDependencies();
