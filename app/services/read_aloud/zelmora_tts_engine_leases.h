#pragma once

#include "app/models/speech_models/zelmora_tts_installed_model.h"
#include "app/services/read_aloud/zelmora_tts_engine_info.h"

#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class ZelmoraTtsModelAccess;
class ZelmoraTtsRuntime;
struct ZelmoraTtsReaderLife;

// The model leases the book reader's sessions hold, and the host engine prepared from the leased model. A session
// leases the installed model before it prepares the engine and gives the lease back when it ends. UI thread only.
class ZelmoraTtsEngineLeases {
public:
    ZelmoraTtsEngineLeases(ZelmoraTtsModelAccess &models, ZelmoraTtsRuntime &runtime);

    // Leases the model and prepares the engine from it; a model that fails to prepare is restored once and tried
    // again. None when the session ended meanwhile.
    QCoro::Task<std::optional<ZelmoraTtsEngineInfo>> prepareWithFallback(
        std::shared_ptr<ZelmoraTtsReaderLife> life, quint64 session);
    // Prepares the engine again from the model the session holds; false when it holds none.
    QCoro::Task<bool> reprepare(quint64 session);
    QCoro::Task<> releaseIfHeld(quint64 session);

private:
    QCoro::Task<ZelmoraTtsEngineInfo> prepareEngine(ZelmoraTtsInstalledModel model);

    ZelmoraTtsModelAccess &m_models;
    ZelmoraTtsRuntime &m_runtime;
    std::map<quint64, ZelmoraTtsInstalledModel> m_leases;
};
