#pragma once

#include "app/controllers/secretary/ai_voice_models.h"

#include <QString>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class AiSecretaryScreenRuntime;

// The secretary's hold on the installed speech model for its transcriptions: installs the model where neither it
// nor the runtime is ready, takes one lease (given back at once when the screen went meanwhile) and selects its
// model on the runtime. Given back after each transcription and when the screen goes.
class AiSecretaryModelHold {
public:
    explicit AiSecretaryModelHold(std::shared_ptr<AiVoiceModels> models)
        : m_models(std::move(models))
    {
    }

    // True when the runtime has the model and the screen is still shown; shown is asked after every wait.
    QCoro::Task<bool> select(std::shared_ptr<AiSecretaryScreenRuntime> client, std::function<bool()> shown,
        std::function<void(const QString &)> onStatus);
    // A failing close is logged.
    QCoro::Task<> release();
    bool held() const { return m_lease != nullptr; }

private:
    std::shared_ptr<AiVoiceModels> m_models;
    std::shared_ptr<AiVoiceModels::Lease> m_lease;
};
