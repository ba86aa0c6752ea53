/*
 * Readies a speech model for a client: installs it if needed, leases it once and selects it, then
 * keeps the lease until release is called. Whoever calls select must therefore call release
 * afterwards, also when select fails.
 */
#include "app/controllers/secretary/ai_secretary_model_hold.h"

#include "app/controllers/secretary/ai_secretary_screen_runtime.h"

#include <QDebug>

QCoro::Task<bool> AiSecretaryModelHold::select(std::shared_ptr<AiSecretaryScreenRuntime> client,
    std::function<bool()> shown, std::function<void(const QString &)> onStatus)
{
    // A share of its own keeps the models alive through the waits. The members are touched again
    // only after shown() has agreed.
    const std::shared_ptr<AiVoiceModels> models = m_models;
    if (!models->hasInstalledModel() && !client->isPrepared()) {
        QCoro::Task<> installing = models->ensureInstalled(std::move(onStatus), {});
        co_await std::move(installing);
    }
    if (!shown())
        co_return false;
    // With no installed model, a client that was already prepared goes on without a lease or a
    // selection.
    if (models->hasInstalledModel()) {
        if (!m_lease) {
            QCoro::Task<AiVoiceModels::Lease> acquiring = models->acquireModel();
            AiVoiceModels::Lease acquired = co_await std::move(acquiring);
            auto lease = std::make_shared<AiVoiceModels::Lease>(std::move(acquired));
            if (!shown()) {
                // Taken for a screen that went away meanwhile: give it back at once.
                QCoro::Task<> closing = lease->close();
                co_await std::move(closing);
                co_return false;
            }
            m_lease = lease;
        }
        const AiSecretaryInstalledModel model = m_lease->model;
        QCoro::Task<> selecting = client->selectModel(model);
        co_await std::move(selecting);
    }
    co_return shown();
}

QCoro::Task<> AiSecretaryModelHold::release()
{
    // Emptied before the wait, so a second release meanwhile finds nothing and the lease is closed
    // once.
    const std::shared_ptr<AiVoiceModels::Lease> lease = std::exchange(m_lease, nullptr);
    if (!lease)
        co_return;
    try {
        QCoro::Task<> closing = lease->close();
        co_await std::move(closing);
    } catch (const std::exception &error) {
        qWarning().noquote() << "Closing the speech model lease failed:" << error.what();
    }
}
