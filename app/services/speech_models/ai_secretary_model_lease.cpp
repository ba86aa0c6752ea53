/*
 * Hands a lease back to the service.
 */
#include "app/services/speech_models/ai_secretary_model_lease.h"

#include "app/services/speech_models/ai_secretary_model_service.h"

AiSecretaryModelLease::AiSecretaryModelLease(AiSecretaryModelService &service, AiSecretaryInstalledModel model)
    : m_service(&service)
    , m_model(std::move(model))
    , m_closed(std::make_shared<bool>(false))
{
}

QCoro::Task<> AiSecretaryModelLease::close()
{
    // The flag is set before the await, so a close made during the release returns at once.
    if (*m_closed)
        co_return;
    *m_closed = true;
    co_await m_service->releaseLease();
}
