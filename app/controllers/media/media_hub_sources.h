#pragma once

#include "app/controllers/media/media_hub_controller.h"

// The media hub's dependencies over the process's services, with its own course client, media library client and
// region check, which live as long as any operation holds them.
MediaHubController::Dependencies processMediaHubDependencies();
