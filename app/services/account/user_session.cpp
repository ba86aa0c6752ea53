/*
 * Turns each server revocation into a signed-out session, latching before announcing so that
 * listeners read the new state.
 */
#include "app/services/account/user_session.h"

#include "app/services/server_access/account_security_client.h"

void UserSession::attachRevocationListener()
{
    if (m_revocations.isActive())
        return;
    m_revocations = AccountSecurityClient::sessionRevocations().listen([this](const SessionRevocation &) {
        signedOut = true;
        changes.add({});
    });
}
