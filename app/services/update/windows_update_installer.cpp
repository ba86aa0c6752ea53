/*
 * Answers false at once, without awaiting anything or reading state.
 */
#include "app/services/update/windows_update_installer.h"

QCoro::Task<bool> WindowsUpdateInstaller::consumePreviousFailure()
{
    co_return false;
}
