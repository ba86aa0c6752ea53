#pragma once

#include "app/models/update/update_info.h"
#include "app/platform/system/startup_probe.h"

#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class ApiConfig;
class Clock;
class HttpClient;
class KvStore;

// How one update check goes.
struct UpdateCheckOptions {
    // Asks now, whatever the time of the last check.
    bool force = false;
    // Answers an update the user dismissed as well.
    bool ignoreDismissed = false;
};

// Tells whether a newer release of the application is published: asks the back end at most every 15 minutes (at
// once when forced), keeps offering a forced update without asking again until the installed build reaches it,
// and remembers which offered update the user dismissed. Its only state is in the key-value store.
class UpdateService {
public:
    static constexpr std::chrono::milliseconds kCheckInterval {15 * 60 * 1000};
    static constexpr std::chrono::seconds kRequestTimeout {30};
    static inline const QString kEndpointPath = QStringLiteral("/api/app/updates");
    // The keys keep their historical names on every platform.
    static inline const QString kLastCheckKey = QStringLiteral("last_update_check_macos");
    static inline const QString kCachedForceUpdateKey = QStringLiteral("cached_force_update_macos");
    static inline const QString kDismissedTargetKey = QStringLiteral("dismissed_update_target_macos");

    using StoreSource = std::function<QCoro::Task<std::shared_ptr<KvStore>>()>;
    using PackageSource = std::function<StartupProbe::PackageInfo()>;

    struct Context {
        HttpClient &client;
        const ApiConfig &api;
        Clock &clock;
        StoreSource store;
        // The installed version and build.
        PackageSource package;

        // The shared routing client, the process's configuration, store and clock, and the bundle's package.
        static Context process();
    };

    using CheckOptions = UpdateCheckOptions;

    explicit UpdateService(Context context);

    // The update to offer, or none. Never fails: every failure is logged and answers none.
    QCoro::Task<std::optional<UpdateInfo>> checkForUpdates(CheckOptions options = {});
    // Whether the published version (or, with equal versions, the published build) is newer than the installed.
    static bool isUpdateAvailable(bool compareBuilds, qint64 installedBuild, QString installedVersion,
        qint64 publishedBuild, QString publishedVersion);
    // False for a forced update; otherwise whether the user dismissed exactly this version and build.
    QCoro::Task<bool> isUpdateDismissed(UpdateInfo info);
    // Remembers the version and build as dismissed; a forced update cannot be dismissed.
    QCoro::Task<> dismissUpdate(UpdateInfo info);

    // The normalised version, "+" and the build: "V2.4.1+7" with build 58 gives "2.4.1+58".
    static QString updateTargetSignature(const UpdateInfo &info);
    // The address the check asks, on the production base whatever primary base is configured.
    QUrl updateApiUrl() const;

private:
    QCoro::Task<std::optional<UpdateInfo>> check(CheckOptions options);
    QCoro::Task<std::optional<UpdateInfo>> getCachedForceUpdate(std::shared_ptr<KvStore> store) const;
    bool shouldCheckForUpdates(const KvStore &store) const;
    QCoro::Task<> saveLastCheckTime(std::shared_ptr<KvStore> store) const;
    UpdateInfo offerable(UpdateInfo info) const;
    static QString normalizeVersionText(QString version);
    static qint64 safeParsePart(QStringView part);

    Context m_context;
};
