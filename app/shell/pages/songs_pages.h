#pragma once

#include "app/platform/players/audio_player.h"
#include "app/screens/home/home_page.h"
#include "app/services/songs/kazakh_songs_service.h"

#include <functional>
#include <memory>

// What the songs tab is made over; each part left empty is the process's.
struct SongsTabParts {
    // The songs service over the given general recommendation hooks.
    std::function<std::shared_ptr<KazakhSongsService>(KazakhSongsService::EventHooks events)> makeSongs;
    AudioPlayerFactory makePlayer;
};

// The home page's media tab: the songs screen over the process's client chain, preferences, shipped catalogue,
// audio player and cover cache, on the home page's clock, started once made. Its song opens, skips and completions go to the general
// recommendations too.
namespace songsPages {

QWidget *makeSongsTab(HomePage::SongsTabInputs inputs);
QWidget *makeSongsTabOver(HomePage::SongsTabInputs inputs, SongsTabParts parts);

} // namespace songsPages
