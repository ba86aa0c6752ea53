#pragma once

#include "app/models/speech_models/zelmora_tts_installed_model.h"
#include "app/services/speech_models/model_switch.h"
#include "app/utils/async/cancellation.h"
#include "app/utils/async/serial_chain.h"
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
class ZelmoraTtsModelStorage;

// The one owner of the speech synthesis model on this device: installs the built-in model when it is needed,
// follows the model command service's current release, downloads and stages it, and activates a staged model only
// while no synthesis holds a lease. Tells the command service what became of each command, in order. Rolls back
// when the host cannot prepare the active model. Emits `changed` after every change of its state.
class ZelmoraTtsModelService : public QObject {
    Q_OBJECT

public:
    static inline const QString kBundledManifest = QStringLiteral("assets/offline/tts/release.json");
    static constexpr std::chrono::seconds kCommandsLimit {15};
    // A catalogue is a few kilobytes; a larger answer is refused unread, since reading 20 MB of it holds the UI
    // thread for seconds.
    static constexpr qsizetype kMaxCommandsBytes = 1024 * 1024;
    static constexpr std::chrono::seconds kAckLimit {8};

    struct Context {
        std::shared_ptr<HttpClient> client; // the service's own plain client
        Clock *clock = nullptr;
        std::unique_ptr<ZelmoraTtsModelStorage> storage;
        std::function<QCoro::Task<std::optional<QString>>()> accessToken;
        std::function<QCoro::Task<std::map<QString, QString>>()> identityHeaders;
        std::function<QCoro::Task<QString>()> deviceId;
        // The built-in manifest's bytes; none when the application carries none.
        std::function<std::optional<QByteArray>()> bundledManifest;
        // Copies the built-in archive to the given staging file (the host's "copyBundledTtsArchive").
        std::function<QCoro::Task<>(QString)> copyBundledArchive;
        std::optional<BinaryMessenger> host;
    };
    using ProgressCallback = std::function<void(double)>;
    using StatusCallback = std::function<void(const QString &)>;

    explicit ZelmoraTtsModelService(Context context);
    ~ZelmoraTtsModelService() override;

    // Has the host copy the built-in archive to the staging file; what the process's service copies with.
    static QCoro::Task<> copyBundledThroughHost(QString destination);

    // One check at a time; a call while one runs joins it whatever its flag. Only a forced check fails, and only
    // with AuthRequiredException. A cancelled stop aborts the commands call and ends the check without an error;
    // a download already under way goes on.
    QCoro::Task<> checkForUpdates(bool forceDownload = false, CancellationToken stop = {});
    QCoro::Task<> syncOnForeground(CancellationToken stop = {}) { return checkForUpdates(false, std::move(stop)); }
    // Throws ZelmoraTtsRuntimeException or AuthRequiredException when still no model is installed.
    QCoro::Task<> ensureInstalled(ProgressCallback onProgress, StatusCallback onStatus);
    QCoro::Task<bool> isModelReady();
    // Throws ZelmoraTtsRuntimeException (code "model_missing") when nothing is installed.
    QCoro::Task<ZelmoraTtsInstalledModel> acquireLease();
    QCoro::Task<> releaseLease();
    QCoro::Task<bool> restoreAfterPreparationFailure(ZelmoraTtsInstalledModel failed);
    // Completes when every acknowledgement sent so far has been answered or has failed.
    QCoro::Task<> acknowledgementsSent();
    void dispose();

    const std::optional<ZelmoraTtsInstalledModel> &installed() const { return m_installed; }
    const std::optional<ZelmoraTtsInstalledModel> &pending() const { return m_pending; }
    const std::optional<ZelmoraTtsModelRelease> &builtInRelease() const { return m_builtInRelease; }
    qint64 catalogRevision() const { return m_catalogRevision; }
    bool checking() const { return m_checking; }
    bool downloading() const { return m_downloading; }
    double downloadProgress() const { return m_downloadProgress; }
    const std::optional<QString> &error() const { return m_error; }
    int activeLeases() const { return m_activeLeases; }
    bool isDisposed() const { return m_disposed; }

signals:
    void changed();

private:
    QCoro::Task<> ensureInitialized();
    QCoro::Task<> initializeOnce();
    QCoro::Task<> runCheck(bool forceDownload, CancellationToken stop);
    QCoro::Task<> followCommands(
        bool forceDownload, HttpHeaders headers, bool downloadsAllowed, CancellationToken stop);
    QCoro::Task<> prepareBundledModel();
    QCoro::Task<> downloadAndStage(HttpHeaders headers, ZelmoraTtsModelRelease release, qint64 revision);
    QCoro::Task<> activatePendingIfIdle();
    QCoro::Task<> activatePending(ZelmoraTtsInstalledModel staged);
    QCoro::Task<> install(StatusCallback onStatus);
    QCoro::Task<HttpHeaders> defaultAuthHeaders();
    QString updateStatus(const ZelmoraTtsModelRelease &release) const;
    void acknowledge(QString commandId, QString status, QString version);
    // Holds what it sends with rather than the service, which may go while an acknowledgement waits its turn.
    static QCoro::Task<> sendAcknowledgement(std::shared_ptr<HttpClient> client, Clock &clock,
        std::function<QCoro::Task<QString>()> deviceId, QString commandId, QString status, QString version);
    void notify();

    Context m_context;
    std::optional<ZelmoraTtsInstalledModel> m_installed;
    std::optional<ZelmoraTtsInstalledModel> m_pending;
    std::optional<ZelmoraTtsModelRelease> m_builtInRelease;
    qint64 m_builtInRevision = 0;
    std::optional<QString> m_rejectedSha256;
    qint64 m_catalogRevision = 0;
    bool m_checking = false;
    bool m_downloading = false;
    double m_downloadProgress = 0.0;
    std::optional<QString> m_error;
    int m_activeLeases = 0;
    bool m_disposed = false;
    bool m_initialized = false;
    SingleFlight<> m_initialization;
    SingleFlight<> m_check;
    SingleFlight<> m_installation;
    ModelSwitch m_switch;
    SerialChain m_acknowledgements;
};
