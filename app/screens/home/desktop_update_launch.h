#pragma once

#include "app/models/update/update_info.h"

#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;
class QWidget;

// The home page's "Қазір жаңарту": downloads the release under a modal progress dialog that can cancel it, then
// announces the restart, waits 600 ms and hands the file to the installer, which quits the application. A
// cancellation is silent; a failed download and an installer that did not start are reported in red.
class DesktopUpdateLaunch {
public:
    static constexpr std::chrono::milliseconds kInstallDelay {600};
    static constexpr std::chrono::seconds kMessageDuration {4};

    struct Steps {
        std::function<QCoro::Task<std::optional<QString>>(UpdateInfo info, std::function<void(double)> progress)>
            download;
        std::function<void()> cancelDownload;
        // False when the installer did not start.
        std::function<QCoro::Task<bool>(QString file)> installAndRelaunch;
    };

    // Completes when the launch has ended (cancelled, failed, or the installer refused to start); nothing more
    // happens once the page is gone.
    static QCoro::Task<> run(QWidget *page, Clock &clock, UpdateInfo info, Steps steps);
};
