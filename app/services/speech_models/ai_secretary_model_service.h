#pragma once

#include "app/models/speech_models/ai_secretary_installed_model.h"
#include "app/services/speech_models/ai_secretary_model_catalog.h"
#include "app/services/speech_models/ai_secretary_model_lease.h"
#include "app/services/speech_models/model_switch.h"
#include "app/utils/async/next_change.h"
#include "app/utils/async/single_flight.h"
#include "app/utils/network/http_headers.h"
#include "engine/binary_messenger.h"

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class Clock;
class HttpClient;
class NativeAiSecretaryModelStorage;

// The one owner of the speech recognition model on this device: learns the current release from the catalogues,
// downloads and stages it when asked, and activates a staged model only while no recognition holds a lease, so a
// model never changes under a running recognition. Rolls back when the host cannot prepare the active model.
// Emits `changed` after every change of its state, which the model panel and the voice screens follow.
class AiSecretaryModelService : public QObject {
    Q_OBJECT

public:
    struct Context {
        std::shared_ptr<HttpClient> client; // the service's own plain client
        Clock *clock = nullptr;
        std::unique_ptr<NativeAiSecretaryModelStorage> storage;
        // The signed-in user's access token, none when nobody is signed in.
        std::function<QCoro::Task<std::optional<QString>>()> accessToken;
        std::function<QCoro::Task<std::map<QString, QString>>()> identityHeaders;
        // Checks digests of large archives; none: checked in process.
        std::optional<BinaryMessenger> host;
    };
    using StatusCallback = std::function<void(const QString &)>;
    using ProgressCallback = std::function<void(double)>;

    explicit AiSecretaryModelService(Context context);
    ~AiSecretaryModelService() override;

    static AiSecretaryModelService &instance();

    // Never fails; one check at a time, callers while one runs share it. Never downloads. A cancelled stop aborts
    // the catalogue calls and ends the check without an error, the state as it was.
    QCoro::Task<> checkForUpdates(CancellationToken stop = {});
    // Downloads and stages the available release; the outcome is in the state and `error`. Never fails.
    QCoro::Task<> downloadAvailable();
    // Checks and downloads as needed; throws AiSecretaryRuntimeException when still no usable model.
    QCoro::Task<> ensureInstalled(StatusCallback onStatus, ProgressCallback onProgress = {});
    // Throws ModelStateError with the Kazakh text when no usable model is installed.
    QCoro::Task<AiSecretaryModelLease> acquireModel();
    QCoro::Task<bool> isModelReady();
    QCoro::Task<std::optional<QString>> modelFilePath(AiSecretaryInstalledModel model);
    // After the host failed to prepare the active model: the previous model, now active, or none.
    QCoro::Task<std::optional<AiSecretaryInstalledModel>> restoreAfterPreparationFailure(
        AiSecretaryInstalledModel failed);
    // Ends notifications and makes every entry point a no-op; callers waiting for idle return without work.
    void dispose();

    const std::optional<AiSecretaryInstalledModel> &installed() const { return m_installed; }
    const std::optional<AiSecretaryInstalledModel> &pending() const { return m_pending; }
    const std::optional<AiSecretaryModelRelease> &available() const { return m_available; }
    ModelCatalogOrigin availableOrigin() const { return m_availableOrigin; }
    qint64 catalogRevision() const { return m_catalogRevision; }
    const std::optional<QString> &rejectedSha256() const { return m_rejectedSha256; }
    bool busy() const { return m_busy; }
    bool downloading() const { return m_downloading; }
    double downloadProgress() const { return m_downloadProgress; }
    const std::optional<QString> &error() const { return m_error; }
    // The last check failed for want of a signed-in user.
    bool checkNeededSignIn() const { return m_checkNeededSignIn; }
    int activeLeases() const { return m_activeLeases; }
    bool isDisposed() const { return m_disposed; }
    // An activation or rollback runs.
    bool isSwitching() const { return m_switch.isRunning(); }

    static bool isCompatible(const AiSecretaryModelRelease &release);
    bool localRuntimeAvailable() const;
    bool availableRuntimeSupported() const;
    bool incompatibleUpdate() const;
    bool needsUpdate() const;
    bool canDownloadAvailable() const;
    bool updatePending() const;

signals:
    void changed();

private:
    friend class AiSecretaryModelLease;

    QCoro::Task<> releaseLease();
    QCoro::Task<> initialize();
    QCoro::Task<> initializeOnce();
    QCoro::Task<> waitUntilIdle();
    QCoro::Task<> runCheck(CancellationToken stop);
    QCoro::Task<> restorePendingUpdate();
    QCoro::Task<> applyCatalog(CancellationToken stop);
    QCoro::Task<> activateWhenIdle(bool duringCheck = false);
    QCoro::Task<> downloadAndSelect();
    QCoro::Task<> install(StatusCallback onStatus);
    QCoro::Task<HttpHeaders> defaultAuthHeaders();
    void reportDownloadProgress(qint64 bytes, qint64 total);
    void setAvailable(std::optional<AiSecretaryModelRelease> release, ModelCatalogOrigin origin);
    void notify();

    Context m_context;
    AiSecretaryModelCatalog m_catalog;
    std::optional<AiSecretaryInstalledModel> m_installed;
    std::optional<AiSecretaryInstalledModel> m_pending;
    std::optional<AiSecretaryModelRelease> m_available;
    ModelCatalogOrigin m_availableOrigin = ModelCatalogOrigin::None;
    qint64 m_catalogRevision = 0;
    std::optional<QString> m_rejectedSha256;
    bool m_busy = false;
    bool m_downloading = false;
    double m_downloadProgress = 0.0;
    std::optional<QString> m_error;
    bool m_checkNeededSignIn = false;
    int m_activeLeases = 0;
    bool m_updateRequested = false;
    bool m_disposed = false;
    bool m_initialized = false;
    SingleFlight<> m_initialization;
    SingleFlight<> m_check;
    SingleFlight<> m_installation;
    // The running activation or rollback; opened when it ends.
    ModelSwitch m_switch;
    NextChange m_nextChange;
};
