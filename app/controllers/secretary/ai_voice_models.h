#pragma once

#include "app/models/speech_models/ai_secretary_installed_model.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class AiSecretaryModelService;

// What the controller uses of the speech model service.
class AiVoiceModels {
public:
    using StatusCallback = std::function<void(const QString &)>;
    using ProgressCallback = std::function<void(double)>;

    // One use of the installed model; closing it more than once is harmless.
    struct Lease {
        AiSecretaryInstalledModel model;
        std::function<QCoro::Task<>()> close;
    };

    virtual ~AiVoiceModels() = default;
    virtual QCoro::Task<Lease> acquireModel() = 0;
    virtual QCoro::Task<> ensureInstalled(StatusCallback onStatus, ProgressCallback onProgress) = 0;
    virtual QCoro::Task<bool> isModelReady() = 0;
    virtual bool downloading() const = 0;
    virtual bool hasInstalledModel() const = 0;
    virtual std::optional<QString> lastError() const = 0;
    // An installed model or a catalogue release is known.
    virtual bool knowsRelease() const { return hasInstalledModel(); }

    static std::unique_ptr<AiVoiceModels> over(AiSecretaryModelService &service);
};
