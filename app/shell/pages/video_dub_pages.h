#pragma once

#include "plugins/zelmora_video_translate_plugin/src/video_dub_config.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class AppServices;
class Clock;
class Destinations;
class FileDialogs;
class QWidget;
class VideoDubController;
class VideoDubScreen;

// The dubbing page, made from the owner: its configuration follows the display settings above the page that opens
// it and signs in through the window's destinations; its controller runs over the program's server client, media
// tools, task store and video players.
namespace videoDubPages {

using TokenSource = std::function<QCoro::Task<std::optional<QString>>()>;
using DestinationsOf = std::function<std::unique_ptr<Destinations>(QWidget *page)>;

// The primary base, the user's token, the script setting above `opener`, sign-in from the page once it is up.
// Throws when no display settings are above `opener`.
VideoDubConfig videoDubConfig(QWidget *opener, TokenSource tokens, DestinationsOf destinations);
// The dubbed videos go under documentsDir, the jobs' working files under the program's own documents folder.
std::unique_ptr<VideoDubController> makeVideoDubController(
    const VideoDubConfig &config, FileDialogs &fileDialogs, Clock &clock, const QString &documentsDir);
// The page over the owner's user service; throws when it cannot be made.
VideoDubScreen *makeVideoDub(AppServices &owner, Clock &clock, QWidget *opener);

} // namespace videoDubPages
