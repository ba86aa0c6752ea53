/*
 * Assembles the AI secretary screen and the voice notes panel, each by filling a set of parts and
 * moving it into the widget's constructor. Both work over the same speech model service. Both also
 * depend on a host messenger that may be absent: the screen then gets a closed runtime, and the
 * panel is made without an exporter.
 */
#include "app/shell/pages/secretary_pages.h"

#include "app/controllers/secretary/ai_voice_input_controller.h"
#include "app/platform/desktop/qt_clipboard.h"
#include "app/platform/files/desktop_file_opener.h"
#include "app/platform/files/qt_file_dialogs.h"
#include "app/platform/players/qt_audio_player.h"
#include "app/screens/secretary/ai_secretary_screen.h"
#include "app/services/downloads/gallery_export_service.h"
#include "app/services/secretary/ai_secretary_draft_service.h"
#include "app/services/secretary/device_ai_secretary_r4_runtime.h"
#include "app/services/secretary/device_ai_voice_audio_exporter.h"
#include "app/services/speech_models/ai_secretary_model_service.h"
#include "app/storage/content_cache_setup.h"
#include "app/widgets/secretary/ai_voice_notes_panel.h"

namespace secretaryPages {

AiSecretaryScreen *makeAiSecretary(Clock &clock)
{
    static QtFileDialogs fileDialogs;
    static QtClipboard clipboard;
    AiSecretaryModelService &models = AiSecretaryModelService::instance();
    AiSecretaryScreenState::Parts parts;
    parts.clock = &clock;
    parts.models = AiVoiceModels::over(models);
    // The host is looked up each time a runtime is made, not when the screen is, so a runtime made
    // later can use a host that was absent before.
    parts.makeRuntime = [&models]() -> std::unique_ptr<AiSecretaryScreenRuntime> {
        const std::optional<BinaryMessenger> host = ContentCacheSetup::hostMessenger();
        if (!host)
            return AiSecretaryScreenRuntime::closed();
        return AiSecretaryScreenRuntime::over(createAiSecretaryR4Runtime(*host, models));
    };
    parts.drafts = std::make_shared<AiSecretaryDraftService>(clock);
    parts.fileDialogs = &fileDialogs;
    parts.clipboard = &clipboard;
    return new AiSecretaryScreen(std::move(parts), &models);
}

AiVoiceNotesPanel *makeVoiceNotes(Clock &clock, QWidget *parent)
{
    AiVoiceNotesPanel::Parts parts;
    parts.clock = &clock;
    parts.controller = new AiVoiceInputController(AiSecretaryModelService::instance(), clock);
    // Looked up once, while the panel is being made: a host that appears later does not give this
    // panel an exporter.
    if (const std::optional<BinaryMessenger> host = ContentCacheSetup::hostMessenger()) {
        // Static because the exporter gets it by reference and outlives this call.
        static DesktopFileOpener opener;
        parts.exporter = std::make_shared<DeviceAiVoiceAudioExporter>(
            *host, clock, GalleryExportService::instance(), opener, DeviceAiVoiceAudioExporter::defaultExportsFolder());
    }
    parts.makePlayer = QtAudioPlayer::factory(clock);
    return new AiVoiceNotesPanel(std::move(parts), parent);
}

} // namespace secretaryPages
