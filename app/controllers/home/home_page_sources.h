#pragma once

#include "app/controllers/home/home_page_controller.h"

// The home page's account, progress, recommendation and row sources over the process's services: user, article
// and region services of its own (closed when the last copy of the dependencies goes), the shared book, snapshot,
// continue-reading, interest, recommendation and picture services, and a stand-in book-summary loader. The page
// adds the frame, the destinations, the snack bars and dialog, the update check, the contact and support.
HomePageController::Dependencies processHomePageDependencies();
