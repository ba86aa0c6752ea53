/*
 * Keeps the leased model of each session in m_leases and prepares the engine from it.
 * prepareWithFallback fills the map; reprepare and releaseIfHeld work from the entry it left. A
 * session or the whole reader can end during a co_await, so prepareWithFallback asks life again
 * before it goes back to the members after a wait.
 */
#include "app/services/read_aloud/zelmora_tts_engine_leases.h"

#include "app/services/read_aloud/zelmora_tts_book_reader_life.h"
#include "app/services/read_aloud/zelmora_tts_model_access.h"
#include "app/services/read_aloud/zelmora_tts_runtime.h"
#include "app/services/speech_models/zelmora_tts_runtime_exception.h"

ZelmoraTtsEngineLeases::ZelmoraTtsEngineLeases(ZelmoraTtsModelAccess &models, ZelmoraTtsRuntime &runtime)
    : m_models(models)
    , m_runtime(runtime)
{
}

QCoro::Task<ZelmoraTtsEngineInfo> ZelmoraTtsEngineLeases::prepareEngine(ZelmoraTtsInstalledModel model)
{
    QCoro::Task<ZelmoraTtsEngineInfo> preparing = m_runtime.prepare(model.archivePath, model.release.sha256);
    ZelmoraTtsEngineInfo info = co_await std::move(preparing);
    co_return info;
}

QCoro::Task<bool> ZelmoraTtsEngineLeases::reprepare(quint64 session)
{
    const auto lease = m_leases.find(session);
    if (lease == m_leases.end())
        co_return false;
    QCoro::Task<ZelmoraTtsEngineInfo> preparing = prepareEngine(lease->second);
    co_await std::move(preparing);
    co_return true;
}

QCoro::Task<> ZelmoraTtsEngineLeases::releaseIfHeld(quint64 session)
{
    const auto found = m_leases.find(session);
    if (found == m_leases.end())
        co_return;
    // The entry goes before the wait, so a second call for the same session during it finds
    // nothing and cannot give the lease back twice.
    m_leases.erase(found);
    try {
        co_await m_models.releaseLease();
    } catch (const std::exception &) {
    }
}

QCoro::Task<std::optional<ZelmoraTtsEngineInfo>> ZelmoraTtsEngineLeases::prepareWithFallback(
    std::shared_ptr<ZelmoraTtsReaderLife> life, quint64 session)
{
    ZelmoraTtsModelAccess &models = m_models; // outlives the reader: a lease is given back even then
    bool retried = false;
    for (;;) {
        const ZelmoraTtsInstalledModel model = co_await models.acquireLease();
        // Checked before m_leases is touched, since the reader may have gone during the wait; the
        // lease just taken goes back through the local reference.
        if (life->gone(session)) {
            co_await models.releaseLease();
            co_return std::nullopt;
        }
        m_leases[session] = model;
        // A catch handler cannot contain co_await, so the error is carried out of it and examined
        // below.
        std::exception_ptr error;
        try {
            QCoro::Task<ZelmoraTtsEngineInfo> preparing = prepareEngine(model);
            ZelmoraTtsEngineInfo info = co_await std::move(preparing);
            co_return info;
        } catch (...) {
            error = std::current_exception();
        }
        if (!life->alive)
            co_return std::nullopt;
        bool rollBack = false;
        try {
            std::rethrow_exception(error);
        } catch (const ZelmoraTtsRuntimeException &failure) {
            // retried limits the loop to one restore and one second attempt. Any other failure is
            // rethrown with the entry still in m_leases, where releaseIfHeld can find it.
            rollBack = !retried && failure.isModelPreparationFailure() && !life->gone(session);
        } catch (...) {
        }
        if (!rollBack)
            std::rethrow_exception(error);
        const bool restored = co_await m_models.restoreAfterPreparationFailure(model);
        if (!life->alive)
            co_return std::nullopt;
        if (!restored)
            std::rethrow_exception(error);
        // The session may have ended during the restore and given its lease back already, so only
        // an entry still in the map is released. The next turn takes a new lease.
        if (m_leases.erase(session) > 0)
            co_await m_models.releaseLease();
        if (life->gone(session))
            co_return std::nullopt;
        retried = true;
    }
}
