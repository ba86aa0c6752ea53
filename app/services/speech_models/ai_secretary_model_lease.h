#pragma once

#include "app/models/speech_models/ai_secretary_installed_model.h"

#include <memory>
#include <qcoro/qcorotask.h>

class AiSecretaryModelService;

// A use of the active speech recognition model: while any lease is open, a staged update waits. Copies share one
// lease, so it is released once however many copies close it.
class AiSecretaryModelLease {
public:
    AiSecretaryModelLease(AiSecretaryModelService &service, AiSecretaryInstalledModel model);

    const AiSecretaryInstalledModel &model() const { return m_model; }
    bool isClosed() const { return *m_closed; }
    // Releases the lease the first time; completes after the activation that release may start.
    QCoro::Task<> close();

private:
    AiSecretaryModelService *m_service;
    AiSecretaryInstalledModel m_model;
    std::shared_ptr<bool> m_closed;
};
