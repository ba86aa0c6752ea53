/*
 * Assembles the AI tab. A bundle of clients over one user service is made first, then joined with
 * file dialogs, clipboard, voice notes and sign-in into the parts of a hub screen, which is
 * started before it is returned. The network struct decides what the tab talks to: process() fills
 * it with the shared clients, and the same assembly runs over whatever other set it is given. A
 * separate function lays out the two entry tiles that can be shown inside the tab.
 */
#include "app/shell/pages/ai_hub_pages.h"

#include "app/config/api_config.h"
#include "app/controllers/articles/article_reader_bar_actions.h"
#include "app/controllers/navigation/destinations.h"
#include "app/platform/files/desktop_url_opener.h"
#include "app/platform/files/qt_file_dialogs.h"
#include "app/screens/ai_hub/ai_hub_screen.h"
#include "app/services/account/user_service.h"
#include "app/services/ai_hub/ai_assistant_service.h"
#include "app/services/ai_hub/ai_book_translation_service.h"
#include "app/services/ai_hub/ai_chat_attachment_service.h"
#include "app/services/ai_hub/ai_image_service.h"
#include "app/services/downloads/gallery_export_service.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/images/picture_source_loader.h"
#include "app/services/script_conversion/script_conversion_api_service.h"
#include "app/services/server_access/routing_http_client.h"
#include "app/shell/app_services.h"
#include "app/shell/process_chain.h"
#include "app/widgets/secretary/ai_secretary_entry_card.h"
#include "plugins/zelmora_video_translate_plugin/src/media_tools.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_entry.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The hub's clients over the owner's chain and user service.
std::shared_ptr<AiHubServices> hubServices(UserService &owners)
{
    // The bundle keeps a raw pointer to the user service, so that service must outlive every
    // holder of the bundle.
    auto services = std::make_shared<AiHubServices>();
    services->users = &owners;
    UserService *users = services->users;
    services->assistant
        = std::make_unique<AiAssistantService>(AiAssistantService::Context::process(), processChain(), *users);
    services->images = std::make_unique<AiImageService>(*users, AiImageService::Context::process(), processChain());
    services->books = std::make_unique<AiBookTranslationService>(
        *users, AiBookTranslationService::Context::process(), processChain());
    // The closure asks for the token each time it is called instead of storing one, so a later
    // sign-in or sign-out is taken into account.
    services->scripts = ScriptConversionApiService::create([users] { return users->getAuthToken(); });
    ScriptConversionApiService *scripts = services->scripts.get();
    // Captures the raw client and not the bundle: a closure stored in the bundle that also owned
    // it would form a cycle, and neither would be freed.
    services->convertToKazakh = [scripts](QString text) { return scripts->convertToKazakh(std::move(text)); };
    return services;
}

// The length of a picked audio or video file, measured by the dubbing's media tools (the host's probe, the
// system's ffmpeg where it fails); none when neither can read it.
QCoro::Task<std::optional<double>> probedDuration(std::shared_ptr<MediaTools> tools, QString path)
{
    // The shared pointer sits in the coroutine's frame, so the tools last until the probe has
    // answered even if the asking closure is gone.
    QCoro::Task<double> probing = tools->probeDurationSeconds(std::move(path));
    const double seconds = co_await std::move(probing);
    // Only a positive length counts: 12.5 is returned as 12.5, while 0 or a negative number
    // becomes none.
    co_return seconds > 0 ? std::optional<double>(seconds) : std::nullopt;
}

} // namespace

AiHubTabNetwork AiHubTabNetwork::process()
{
    // The owner is looked up when makeServices runs, not here. The dialogs field keeps its null
    // default, which selects the static dialogs of makeAiHubTabOver.
    return {[] { return hubServices(AppServices::current().users()); }, &RoutingHttpClient::shared(),
        &PictureSourceLoader::shared()};
}

namespace aiHubPages {

QWidget *makeAiHubTab(HomePage::AiHubTabInputs inputs)
{
    // The temporary network may end with this statement, because the callee calls makeServices at
    // once and copies the pointers out.
    return makeAiHubTabOver(std::move(inputs), AiHubTabNetwork::process());
}

QWidget *makeAiHubTabOver(HomePage::AiHubTabInputs inputs, const AiHubTabNetwork &network)
{
    static QtFileDialogs dialogs;
    AiHubScreen::Parts parts;
    parts.hub.clock = inputs.clock;
    parts.hub.services = network.makeServices();
    parts.hub.imageDownloads = network.imageDownloads;
    parts.hub.downloads = &GalleryExportService::instance();
    parts.pieces = inputs.pieces;
    parts.makeTools = inputs.makePieces;
    parts.pictures = network.pictures;
    // Static because the parts keep its address after this function returns.
    static DesktopUrlOpener browser;
    parts.urlOpener = &browser;
    parts.siteOrigin = ArticleReaderBarActions::siteOrigin(ApiConfig::instance().primaryBaseUrl());
    parts.voiceNotes = inputs.voiceNotes;
    parts.hub.clipboardText = [] { return QGuiApplication::clipboard()->text(); };
    // The picker's dialogs open over the tab; picked media are measured for their notes.
    const std::shared_ptr<MediaTools> tools = MediaTools::create();
    // Dialogs given by the network win over the static ones. The measuring closure shares
    // ownership of the media tools, so they exist for as long as a file can be picked.
    parts.hub.attachments = std::make_shared<AiChatAttachmentService>(network.dialogs ? *network.dialogs : dialogs,
        inputs.parent, [tools](QString path) { return probedDuration(tools, std::move(path)); });
    // Only the raw pointer is kept, so the destinations must outlive the screen and any sign-in
    // page opened from it.
    Destinations *destinations = inputs.destinations;
    parts.hub.openSignIn = [destinations]() -> QCoro::Task<bool> {
        Destinations *opener = destinations; // the closure may go while the page is open
        if (!opener)
            co_return false;
        // A sign-in page closed without an answer gives an empty optional, which counts as not
        // signed in; only an explicit true returns true.
        const std::optional<bool> signedIn = co_await opener->openSignIn();
        co_return signedIn.value_or(false);
    };
    // The parts are moved away here, so every field has to be set before this line.
    auto *screen = new AiHubScreen(std::move(parts), inputs.isActive, inputs.bottomInset, inputs.parent);
    screen->start();
    return screen;
}

QWidget *makeAiTabPieces(Clock &clock, QWidget *parent)
{
    auto *pieces = new QWidget(parent);
    pieces->setObjectName(QStringLiteral("ai-tab-pieces"));
    auto *column = new QVBoxLayout(pieces);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(12);
    // The card's click closure checks this guarded pointer, so a click that arrives after the
    // column is destroyed does nothing. The clock is held by reference and has to outlive the
    // column.
    QPointer<QWidget> place = pieces;
    column->addWidget(new AiSecretaryEntryCard([place, &clock] {
        if (place)
            GlobalErrorHandler::startGuarded(Destinations::openFrom(
                place, clock, [](Destinations &destinations) { return destinations.openAiSecretary(); }));
    }));
    // This entry receives a maker of destinations and calls it with its own page, whereas the card
    // above starts its task right here.
    column->addWidget(buildVideoDubEntry([&clock](QWidget *page) { return Destinations::on(page, clock); }));
    return pieces;
}

} // namespace aiHubPages
