/*
 * Adapts the speech model service to the narrow interface the voice input works with. Calls go
 * straight to the service, and only the lease is repacked, into a model plus a closing function.
 * The adapter keeps a reference, so the service must outlive it.
 */
#include "app/controllers/secretary/ai_voice_models.h"

#include "app/services/speech_models/ai_secretary_model_service.h"

namespace {

class ServiceModels final : public AiVoiceModels {
public:
    explicit ServiceModels(AiSecretaryModelService &service)
        : m_service(service)
    {
    }
    QCoro::Task<Lease> acquireModel() override
    {
        AiSecretaryModelLease lease = co_await m_service.acquireModel();
        // The closure holds its own copy of the lease, so closing still works after this
        // coroutine's local is gone.
        co_return Lease {lease.model(), [lease]() mutable { return lease.close(); }};
    }
    QCoro::Task<> ensureInstalled(StatusCallback onStatus, ProgressCallback onProgress) override
    {
        return m_service.ensureInstalled(std::move(onStatus), std::move(onProgress));
    }
    QCoro::Task<bool> isModelReady() override { return m_service.isModelReady(); }
    bool downloading() const override { return m_service.downloading(); }
    bool hasInstalledModel() const override { return m_service.installed().has_value(); }
    std::optional<QString> lastError() const override { return m_service.error(); }
    // Wider than the base version: a release that is available but not installed counts too.
    bool knowsRelease() const override { return m_service.installed() || m_service.available(); }

private:
    AiSecretaryModelService &m_service;
};

} // namespace

std::unique_ptr<AiVoiceModels> AiVoiceModels::over(AiSecretaryModelService &service)
{
    return std::make_unique<ServiceModels>(service);
}
