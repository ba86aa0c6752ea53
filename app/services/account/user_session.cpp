#include "app/services/account/user_session.h"

#include "app/services/server_access/account_security_client.h"

UserSession &UserSession::process()
{
    // Never destroyed: instances may be disposed of after the application object is gone.
    static UserSession *session = new UserSession;
    return *session;
}

void UserSession::attachRevocationListener()
{
    if (m_revocations.isActive())
        return;
    m_revocations = AccountSecurityClient::sessionRevocations().listen([this](const SessionRevocation &) {
        signedOut = true;
        changes.add({});
    });
}
