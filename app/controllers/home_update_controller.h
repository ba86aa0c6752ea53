#pragma once

#include "app/models/update/update_info.h"

#include <QObject>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// The home page's side of the update offer: runs the page's update check, keeps the update it found and whether
// its card is shown, and carries out the card's dismiss and update actions. Widget-free; the page draws what it
// holds and redraws on `changed`.
class HomeUpdateController : public QObject {
    Q_OBJECT

public:
    struct Actions {
        // The automatic check (dismissed updates left out), given whether it is forced.
        std::function<QCoro::Task<std::optional<UpdateInfo>>(bool force)> check;
        // Whether an installation of an earlier run failed, asked before each check.
        std::function<QCoro::Task<bool>()> consumePreviousFailure;
        // Records the dismissal.
        std::function<QCoro::Task<>(UpdateInfo info)> dismiss;
        // Starts the update ("Қазір жаңарту"); none does nothing.
        std::function<void(const UpdateInfo &info)> launch;
    };

    explicit HomeUpdateController(Actions actions, QObject *parent = nullptr);

    const std::optional<UpdateInfo> &updateInfo() const { return m_updateInfo; }
    bool showUpdateNotification() const { return m_showUpdateNotification; }
    bool checkingForUpdates() const { return m_checkingForUpdates; }
    // A forced update is known: the page takes no input but the card's.
    bool isUpdateForced() const { return m_updateInfo && m_updateInfo->isForceUpdate; }

    // Runs the check once; a call while one runs does nothing, and an answer after the controller is gone is
    // dropped.
    QCoro::Task<> checkForUpdates(bool force = false);
    // The card's close and "Кейін": records the dismissal without waiting and hides the card at once; nothing for
    // a forced update.
    void dismissUpdateNotification();
    // The card's "Қазір жаңарту".
    void launchUpdate();

signals:
    void changed();
    // An installation of an earlier run failed.
    void previousInstallFailed();

private:
    Actions m_actions;
    std::optional<UpdateInfo> m_updateInfo;
    bool m_showUpdateNotification = false;
    bool m_checkingForUpdates = false;
};
