#pragma once

#include "app/services/speech_models/ai_secretary_model_panel_state.h"
#include "app/widgets/kit/discovery_glass.h"

#include <QPointer>

class AiSecretaryModelService;
class GradientButton;
class QProgressBar;
class QToolButton;
class ZazeText;

// The glass card that shows the speech recognition model's state and lets the user download or update it and
// check for updates. It keeps no state of its own: it is redrawn from the service on every change.
class AiSecretaryModelPanel : public DiscoveryGlass {
public:
    // service: null draws only what show() is given (the gallery).
    explicit AiSecretaryModelPanel(AiSecretaryModelService *service, QWidget *parent = nullptr);

    void show(const AiSecretaryModelPanelState &state);

private:
    void refresh();
    void applyInk();

    QPointer<AiSecretaryModelService> m_service;
    ZazeText *m_status;
    ZazeText *m_explanation;
    ZazeText *m_updateAvailable;
    ZazeText *m_fileSize;
    QProgressBar *m_progress;
    GradientButton *m_main;
    ZazeText *m_mainLabel;
    ZazeText *m_note;
    ZazeText *m_incompatible;
    ZazeText *m_error;
    QToolButton *m_check;
};
