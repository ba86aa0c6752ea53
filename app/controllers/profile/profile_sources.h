#pragma once

#include "app/controllers/profile/profile_controller.h"

// The profile's sources over the process's services: a user, profile and book service of its own (closed when the
// last copy of the sources goes), the shared library database, reader journey and update check.
ProfileController::Sources processProfileSources();
