#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <optional>

// Where to play a song from: a URL, or the cached file on the device.
struct KazakhSongPlaybackInfo {
    QString playUrl;
    std::optional<QString> fallbackUrl;
    std::optional<QString> lyrics;
    std::optional<QString> localFilePath;
    bool isLocal = false;

    // The server's answer for one song.
    static KazakhSongPlaybackInfo fromJson(const ordered_json &map);
};
