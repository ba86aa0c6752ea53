/*
 * Connects the video dubbing plugin to the program in three steps: a configuration made of
 * closures, a controller built from it, and a screen that takes both. makeVideoDub runs all three.
 * The configuration must be complete before the controller is made, because the controller copies
 * services and the sign-in closure out of it. The closures watch the display settings through a
 * guarded pointer, so once the settings are deleted they report the Zaze script as off.
 */
#include "app/shell/pages/video_dub_pages.h"

#include "app/config/api_config.h"
#include "app/controllers/navigation/destinations.h"
#include "app/controllers/settings_controller.h"
#include "app/platform/files/qt_file_dialogs.h"
#include "app/platform/players/qt_video_player.h"
#include "app/services/account/user_service.h"
#include "app/shell/app_services.h"
#include "app/storage/kv_store_factory.h"
#include "app/storage/memory_store.h"
#include "app/widgets/kit/confirm_dialog.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"
#include "engine/application_paths.h"
#include "engine/private_temp_dir.h"
#include "plugins/zelmora_video_translate_plugin/src/media_tools.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_controller.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_screen.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_service.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_task_store.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_texts.h"

#include <QPointer>
#include <QStandardPaths>
#include <stdexcept>

namespace videoDubPages {

VideoDubConfig videoDubConfig(QWidget *opener, TokenSource tokens, DestinationsOf destinations)
{
    // A null opener has nothing to search from and ends in the same exception as an opener without
    // settings above it.
    DisplaySettings *settings = opener ? DisplaySettings::find(opener) : nullptr;
    if (!settings)
        throw std::runtime_error("no settings above the dubbing page's opener");
    QPointer<DisplaySettings> watched = settings;
    VideoDubConfig config;
    config.buildApiUrl = [](QString path) { return ApiConfig::instance().apiUrl(path); };
    config.authTokenProvider = tokens;
    config.isZazeScriptEnabled = [watched] { return watched && watched->useZaze(); };
    // Only a SettingsController can switch the script; with other settings, or after they are
    // deleted, the request ends without effect. The captures are read before the wait and not
    // after it, so the closure may go away meanwhile.
    config.onZazeScriptChanged = [watched](bool on) -> QCoro::Task<> {
        auto *controller = qobject_cast<SettingsController *>(watched.data());
        if (!controller)
            co_return;
        QCoro::Task<> switching = controller->setUseZazeScript(on);
        co_await std::move(switching);
    };
    // Both live as long as the settings and the page, not the opener: the tools sheet deletes the tile once the
    // page is up.
    config.textLocalizer
        = [watched](QString text) { return ZazeTextTransformer::transformText(text, watched && watched->useZaze()); };
    config.settingsListenable = watched;
    // Keeps the slot `config.page` and looks into it at each call, so a page put there later is
    // found, and a call before that gives false. True needs a positive answer from sign-in, a page
    // that outlived it and a token that is not blank: "  " trims to nothing and gives false.
    config.onSignInRequired = [anchor = config.page, tokens, destinations]() -> QCoro::Task<bool> {
        // Copied before the first wait: the closure may be gone when it resumes.
        const QPointer<QWidget> page = *anchor;
        const TokenSource ask = tokens;
        // Held in the frame because the sign-in awaited below runs on this object.
        const std::unique_ptr<Destinations> pages = page && destinations ? destinations(page) : nullptr;
        if (!pages)
            co_return false;
        QCoro::Task<std::optional<bool>> signingIn = pages->openSignIn();
        const std::optional<bool> signedIn = co_await std::move(signingIn);
        // An empty optional is unequal to true, so a sign-in closed without an answer counts as
        // refused. The page is checked again because it may have been deleted during the wait.
        if (signedIn != true || !page || !ask)
            co_return false;
        QCoro::Task<std::optional<QString>> asking = ask();
        const std::optional<QString> token = co_await std::move(asking);
        co_return token && !token->trimmed().isEmpty();
    };
    config.theme = VideoDubThemeConfig::standard();
    return config;
}

std::unique_ptr<VideoDubController> makeVideoDubController(
    const VideoDubConfig &config, FileDialogs &fileDialogs, Clock &clock, const QString &documentsDir)
{
    // The fields are given by position, so their order has to follow the declaration of
    // Dependencies; the bare {} near the end fills one with its empty value.
    return std::make_unique<VideoDubController>(VideoDubController::Dependencies {
        VideoDubService::create(config),
        MediaTools::create(),
        // Without the program's store (not opened yet) the task lives as long as the process.
        std::make_unique<VideoDubTaskStore>(
            KvStoreFactory::instance().store() ? KvStoreFactory::instance().store() : std::make_shared<MemoryStore>()),
        fileDialogs,
        QtVideoPlayer::factory(),
        clock,
        documentsDir,
        privateTempDir(),
        config.onSignInRequired,
        [](QWidget *window) -> QCoro::Task<bool> {
            QCoro::Task<bool> asking = showConfirmDialog(window,
                {VideoDubTexts::cancelQuestion, VideoDubTexts::cancelExplanation, VideoDubTexts::noButton,
                    VideoDubTexts::cancelButton});
            const bool answer = co_await std::move(asking);
            co_return answer;
        },
        {},
        ApplicationPaths::documentsDirectory(),
    });
}

VideoDubScreen *makeVideoDub(AppServices &owner, Clock &clock, QWidget *opener)
{
    // Handed on by reference to a controller that outlives this call, hence static.
    static QtFileDialogs fileDialogs;
    // Captured below as a bare pointer, so the owner's user service has to outlive the page.
    UserService *users = &owner.users();
    TokenSource tokens = [users]() -> QCoro::Task<std::optional<QString>> {
        QCoro::Task<std::optional<QString>> reading = users->getAuthToken();
        std::optional<QString> token = co_await std::move(reading);
        co_return token;
    };
    Clock *pages = &clock;
    VideoDubConfig config
        = videoDubConfig(opener, std::move(tokens), [pages](QWidget *page) { return Destinations::on(page, *pages); });
    // The dubbed videos are the person's: they go to the person's Documents (the jobs' working files go to the
    // program's own folder). Without one, the program's own data folder, never the root.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString documentsDir
        = !documents.isEmpty() ? documents : QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // `config` is not moved, because the controller is built from it within the same call.
    return new VideoDubScreen(config, makeVideoDubController(config, fileDialogs, clock, documentsDir));
}

} // namespace videoDubPages
