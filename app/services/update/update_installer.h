#pragma once

#include "app/models/update/update_info.h"
#include "app/services/server_access/download_server_choice.h"
#include "app/utils/async/cancellation.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class ApiConfig;
class HttpClient;

// Turns an offered update into an installed and relaunched release: downloads the release file from the fastest
// of its HTTPS sources into "<support>/updates", checks its size, digest and form, and hands it to a
// platform-specific installer that replaces the application once it has quit. One download runs at a time; a new
// one replaces the active handle that cancelActiveDownload cancels.
class UpdateInstaller {
public:
    static constexpr std::chrono::seconds kConnectTimeout {30};
    static constexpr std::chrono::seconds kReceiveTimeout {600};
    // Anything smaller is an error page, not a release.
    static constexpr qint64 kMinimumReleaseBytes = 1048576;

    using ProgressCallback = std::function<void(double fraction)>;

    struct Context {
        const ApiConfig &api;
        // Ranks the sources of one URL (ServerSelector::selectFastestDownload).
        std::function<QCoro::Task<DownloadServerChoice>(QString url)> selectFastestDownload;
        // A client for one download, with the connect and receive time-outs above.
        std::function<std::shared_ptr<HttpClient>()> makeClient;
        // "<support>/updates", made when missing; none when there is no support folder.
        std::function<QCoro::Task<std::optional<QString>>()> updatesDirectory;

        // The process's configuration, server selector, platform clients and support folder.
        static Context process();
    };

    explicit UpdateInstaller(Context context);
    virtual ~UpdateInstaller();

    UpdateInstaller(const UpdateInstaller &) = delete;
    UpdateInstaller &operator=(const UpdateInstaller &) = delete;

    // The checked release file, or none when no source gave one, the update names no digest, or the download
    // was cancelled. Progress gets received / total bytes whenever the total is known.
    QCoro::Task<std::optional<QString>> download(UpdateInfo info, ProgressCallback onProgress = {});
    // Cancels the active download, if any; it then answers none.
    void cancelActiveDownload();
    // Starts the installer detached and quits the application; false when the installer could not be started.
    virtual QCoro::Task<bool> installAndRelaunch(QString file) = 0;

    // The back end's address of the version first, then the update's own URL, each as its HTTPS candidates.
    QStringList downloadCandidates(const UpdateInfo &info) const;
    // The back end's download address of a version for this platform.
    QString apiDownloadUrl(QStringView origin, QStringView version) const;
    // "Zelmora-" + the version with characters outside [0-9A-Za-z._-] made "_" + "-<build>" for a build of 1 or
    // more + the platform's suffix.
    QString releaseFileName(const UpdateInfo &info) const;
    // Size, digest (ignoring case; an empty digest fails) and the platform's own check. Blocking.
    bool isValidRelease(const QString &file, const QString &sha256) const;

protected:
    // The platform word the back end's download address takes ("macos", "linux").
    virtual QString platformWord() const = 0;
    // ".dmg", ".tar.gz".
    virtual QString fileSuffix() const = 0;
    // Whether the file is a release this platform can install. Blocking; runs on a worker.
    virtual bool platformCheck(const QString &file) const = 0;
    // The prefix of this installer's log lines.
    virtual QString logTag() const = 0;

    const Context &context() const { return m_context; }

private:
    QCoro::Task<QStringList> orderedSources(const UpdateInfo &info) const;
    QCoro::Task<bool> fetch(std::shared_ptr<HttpClient> client, QString url, QString path,
        CancellationToken cancellation, ProgressCallback onProgress);

    Context m_context;
    std::optional<CancellationToken> m_active;
    quint64 m_activeSerial = 0;
};
