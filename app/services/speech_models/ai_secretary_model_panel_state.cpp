/*
 * Turns the service's state into the texts and flags of the model card in two steps. The first
 * copies the service's getters into plain values, and the second derives the card from those
 * values alone, without touching the service. Where several states hold at once, the order of the
 * branches decides which one the card shows.
 */
#include "app/services/speech_models/ai_secretary_model_panel_state.h"

#include "app/services/speech_models/ai_secretary_model_panel_texts.h"
#include "app/services/speech_models/ai_secretary_model_service.h"
#include "app/utils/speech_models/ai_secretary_presentation.h"

namespace texts = AiSecretaryModelPanelTexts;

AiSecretaryModelPanelState::Facts AiSecretaryModelPanelState::factsOf(const AiSecretaryModelService &service)
{
    Facts facts;
    facts.installed = service.installed().has_value();
    facts.localRuntimeAvailable = service.localRuntimeAvailable();
    facts.available = service.available().has_value();
    // Zero stands for no release; the size is shown only when a release is available.
    facts.availableSizeBytes = service.available() ? service.available()->sizeBytes : 0;
    facts.availableRuntimeSupported = service.availableRuntimeSupported();
    facts.incompatibleUpdate = service.incompatibleUpdate();
    facts.needsUpdate = service.needsUpdate();
    facts.canDownloadAvailable = service.canDownloadAvailable();
    facts.updatePending = service.updatePending();
    facts.busy = service.busy();
    facts.switching = service.isSwitching();
    facts.downloading = service.downloading();
    facts.downloadProgress = service.downloadProgress();
    facts.error = service.error();
    return facts;
}

AiSecretaryModelPanelState AiSecretaryModelPanelState::from(const Facts &facts)
{
    // With a model installed, neither it nor the offered release may be able to run here; with
    // none installed, an offer for another runtime is enough. Nothing installed and nothing
    // offered counts as in preparation instead.
    const bool unavailable = facts.installed ? !facts.localRuntimeAvailable && !facts.availableRuntimeSupported
                                             : facts.available && !facts.availableRuntimeSupported;
    AiSecretaryModelPanelState state;
    // The first match wins: a running download hides a staged update, which in turn hides the
    // installed state.
    if (facts.downloading)
        state.status = texts::downloading;
    else if (facts.updatePending)
        state.status = texts::updatePending;
    else if (facts.installed)
        state.status = unavailable ? texts::unavailable : texts::ready;
    else if (!facts.available)
        state.status = texts::inPreparation;
    else
        state.status = facts.availableRuntimeSupported ? texts::readyToDownload : texts::unavailable;

    state.explanation = unavailable ? texts::unavailableExplanation : texts::explanation;
    if (facts.available) {
        // needsUpdate is also true when nothing is installed, so the installed test keeps a first
        // download from being called an update.
        state.updateAvailable = facts.installed && facts.needsUpdate;
        // One decimal is kept: 157286400 bytes / 1048576 gives 150.0.
        state.fileSize = texts::fileSize + QString::number(double(facts.availableSizeBytes) / 1048576.0, 'f', 1)
            + texts::megabytes;
    }
    state.showProgress = facts.busy || facts.switching;
    // Left empty during a check or a switch, so the bar shown then is indeterminate.
    if (facts.downloading)
        state.progress = facts.downloadProgress;
    state.mainLabel = unavailable ? texts::unavailable : facts.installed ? texts::update : texts::download;
    // The label can read update with nothing newer on offer; canDownloadAvailable then keeps the
    // button off.
    state.mainEnabled = !facts.busy && !facts.switching && facts.canDownloadAvailable;
    if (facts.installed) {
        state.note = facts.localRuntimeAvailable ? texts::onDevice
            : facts.availableRuntimeSupported    ? texts::updateToUse
                                                 : texts::filesKept;
    }
    if (facts.incompatibleUpdate)
        state.incompatibleNote = texts::incompatibleUpdate;
    if (facts.error)
        state.error = AiSecretaryPresentation::error(*facts.error);
    state.checkEnabled = !facts.busy && !facts.switching;
    return state;
}
