/*
 * Adapts the speech model service to the interface the read-aloud engine calls: each override
 * forwards to the service method of the same name and returns its task.
 */
#include "app/services/read_aloud/zelmora_tts_model_access.h"

#include "app/services/speech_models/zelmora_tts_model_service.h"

namespace {

class ServiceModelAccess final : public ZelmoraTtsModelAccess {
public:
    explicit ServiceModelAccess(ZelmoraTtsModelService &service)
        : m_service(service)
    {
    }

    QCoro::Task<bool> isModelReady() override { return m_service.isModelReady(); }
    QCoro::Task<> ensureInstalled(ProgressCallback onProgress, StatusCallback onStatus) override
    {
        // Not a coroutine: the callbacks move straight into the service, whose own task goes back
        // to the caller.
        return m_service.ensureInstalled(std::move(onProgress), std::move(onStatus));
    }
    QCoro::Task<ZelmoraTtsInstalledModel> acquireLease() override { return m_service.acquireLease(); }
    QCoro::Task<> releaseLease() override { return m_service.releaseLease(); }
    QCoro::Task<bool> restoreAfterPreparationFailure(ZelmoraTtsInstalledModel failed) override
    {
        return m_service.restoreAfterPreparationFailure(std::move(failed));
    }

private:
    // Not owned: the service must outlive this object, including one obtained from over().
    ZelmoraTtsModelService &m_service;
};

} // namespace

std::unique_ptr<ZelmoraTtsModelAccess> ZelmoraTtsModelAccess::over(ZelmoraTtsModelService &service)
{
    return std::make_unique<ServiceModelAccess>(service);
}
