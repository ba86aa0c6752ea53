#pragma once

#include "app/controllers/secretary/ai_voice_models.h"
#include "app/controllers/secretary/ai_voice_recogniser.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// The speech model behind the voice notes' transcriptions: the lease on the installed model for one run
// (installing the model first where neither it nor the recogniser is ready), the recogniser's choice of it, its
// warm-up, and giving the lease back.
class AiVoiceSpeechModel {
public:
    // What a preparation tells its owner on the way.
    struct Reports {
        // The run was stopped or its owner disposed: the preparation ends with false.
        std::function<bool()> stopped;
        AiVoiceRecogniser::StatusCallback status;
        // The install's progress, a fraction; then it is done.
        std::function<void(double)> installProgress;
        std::function<void()> installed;
        // The install failed: the message to show.
        std::function<void(const QString &)> installFailed;
        // The recogniser warms up (the last step before a run).
        std::function<void()> warmingUp;
    };

    AiVoiceSpeechModel(std::shared_ptr<AiVoiceModels> models, std::unique_ptr<AiVoiceRecogniser> recogniser)
        : m_models(std::move(models))
        , m_recogniser(std::move(recogniser))
    {
    }

    AiVoiceRecogniser &recogniser() { return *m_recogniser; }
    const AiVoiceModels &models() const { return *m_models; }

    QCoro::Task<bool> isReady();
    // The lease, installing the model first where needed; false when stopped or the install failed.
    QCoro::Task<bool> acquire(Reports reports);
    // Then the recogniser selects the leased model.
    QCoro::Task<bool> select(Reports reports);
    // Then the recogniser warms up.
    QCoro::Task<bool> prepare(Reports reports);
    // Gives the lease back; none held does nothing.
    QCoro::Task<> release();

private:
    std::shared_ptr<AiVoiceModels> m_models;
    std::unique_ptr<AiVoiceRecogniser> m_recogniser;
    std::optional<AiVoiceModels::Lease> m_lease;
};
