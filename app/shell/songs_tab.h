#pragma once

#include "app/screens/home/home_page.h"

// The home page's media tab: the songs screen over the process's client chain, preferences, shipped catalogue,
// audio player and cover cache, started once made.
QWidget *makeSongsTab(HomePage::SongsTabInputs inputs);
