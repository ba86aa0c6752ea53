#pragma once

#include "app/screens/home/home_page.h"

#include <functional>
#include <memory>

struct AiHubServices;
class Clock;
class FileDialogs;
class HttpClient;
class PictureSourceLoader;

// What the AI tab reaches outside the process: the hub's user service and AI clients, the plain GET of finished
// images and the picture loader of the timeline.
struct AiHubTabNetwork {
    std::function<std::shared_ptr<AiHubServices>()> makeServices;
    HttpClient *imageDownloads = nullptr;
    PictureSourceLoader *pictures = nullptr;
    // Where attachments are picked; null: the program's file dialogs.
    FileDialogs *dialogs = nullptr;

    // The process's routing clients and shared picture loader.
    static AiHubTabNetwork process();
};

// The home page's AI tab and the pieces it shows.
namespace aiHubPages {

// The hub over its own user service and AI clients, the process's Downloads saver and image client, the program's
// file dialogs and the sign-in page; the tab's pieces and voice notes inside. Started once made.
QWidget *makeAiHubTab(HomePage::AiHubTabInputs inputs);
// The same over the given network (a test's scripted wire).
QWidget *makeAiHubTabOver(HomePage::AiHubTabInputs inputs, const AiHubTabNetwork &network);
// The pieces of landed subsystems that the AI tab's stand-in shows until the hub takes them: the AI secretary's
// card, which opens the secretary, and the dubbing tile, which opens the dubbing page.
QWidget *makeAiTabPieces(Clock &clock, QWidget *parent);

} // namespace aiHubPages
