/*
 * Makes the function that shows the media insert dialog. Each opening with a context assembles
 * fresh dependencies, from upload clients to video preparation, and hands them to
 * showMediaInsertDialog, whose task yields the inserted media or nullopt.
 */
#include "app/shell/pages/media_insert_pages.h"

#include "app/config/api_config.h"
#include "app/platform/files/qt_file_dialogs.h"
#include "app/platform/players/qt_video_player.h"
#include "app/platform/system/qt_process_runner.h"
#include "app/services/media/desktop_video_preparation.h"
#include "app/services/media/image_upload_service.h"
#include "app/services/media/media_upload_service.h"
#include "app/services/media/upload_clients.h"
#include "app/utils/async/clock.h"
#include "app/widgets/media/media_insert_dialog.h"

namespace {

// A coroutine that ends at once with nullopt, so the opener can return the same task type when
// there is no widget to open over.
QCoro::Task<std::optional<MediaInsertResult>> noMediaInserted()
{
    co_return std::nullopt;
}

} // namespace

namespace mediaInsertPages {

MediaInsertOpener desktopMediaInsert(Clock &clock)
{
    // Captured as a pointer because the returned opener outlives this call.
    Clock *shared = &clock;
    return [shared](QWidget *context, MediaInsertOptions options) {
        if (!context)
            return noMediaInserted();
        // The dialogs hold no state between uses; one serves every dialog of the run.
        static QtFileDialogs fileDialogs;
        // New for every dialog, so two openings do not share upload clients.
        const UploadClients uploads = UploadClients::make();
        const ApiConfig &api = *uploads.api;
        MediaInsertController::Dependencies dependencies {fileDialogs, uploads.imageUploads(),
            uploads.mediaUploads(*shared),
            std::make_unique<DesktopVideoPreparation>(
                DesktopVideoPreparation::Dependencies {std::make_shared<QtProcessRunner>(), *shared}),
            [](const QUrl &url) { return std::make_shared<QtVideoPlayer>(url); }, api, *shared};
        return showMediaInsertDialog(context, std::move(dependencies), std::move(options));
    };
}

} // namespace mediaInsertPages
