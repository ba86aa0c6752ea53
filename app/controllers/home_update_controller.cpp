/*
 * Runs the update check and holds its outcome for the page, announcing changes through signals. A
 * check first asks about a failed earlier installation, then looks for an update; dismissing and
 * launching act on the stored result.
 */
#include "app/controllers/home_update_controller.h"

#include "app/services/error_reporting/global_error_handler.h"

#include <QDebug>
#include <QPointer>

using namespace Qt::StringLiterals;

HomeUpdateController::HomeUpdateController(Actions actions, QObject *parent)
    : QObject(parent)
    , m_actions(std::move(actions))
{
}

QCoro::Task<> HomeUpdateController::checkForUpdates(bool force)
{
    if (m_checkingForUpdates)
        co_return;
    m_checkingForUpdates = true;
    emit changed();
    // Turns null when the controller is destroyed, so it is tested after each await before a
    // member is touched.
    QPointer self = this;
    try {
        if (m_actions.consumePreviousFailure) {
            QCoro::Task<bool> consuming = m_actions.consumePreviousFailure();
            const bool failed = co_await std::move(consuming);
            if (!self)
                co_return;
            if (failed)
                emit previousInstallFailed();
        }
        QCoro::Task<std::optional<UpdateInfo>> checking = m_actions.check(force);
        std::optional<UpdateInfo> update = co_await std::move(checking);
        if (!self)
            co_return; // the page is gone
        // A check that finds nothing also clears an earlier offer and hides its card.
        m_showUpdateNotification = update.has_value();
        m_updateInfo = std::move(update);
        m_checkingForUpdates = false;
        emit changed();
    } catch (const std::exception &error) {
        // A failed check keeps the previous offer. An error from the earlier-failure query lands
        // here too, and the check is then skipped.
        if (!self)
            co_return;
        m_checkingForUpdates = false;
        qDebug().noquote() << u"Error checking for updates: "_s + QString::fromUtf8(error.what());
        emit changed();
    }
}

void HomeUpdateController::dismissUpdateNotification()
{
    if (isUpdateForced())
        return;
    if (m_updateInfo && m_actions.dismiss)
        GlobalErrorHandler::startGuarded(m_actions.dismiss(*m_updateInfo)); // not awaited: the card goes now
    m_showUpdateNotification = false;
    emit changed();
}

void HomeUpdateController::launchUpdate()
{
    if (m_updateInfo && m_actions.launch)
        m_actions.launch(*m_updateInfo);
}
