#pragma once

#include "app/models/account/user_model.h"
#include "app/models/account/whatsapp_otp_challenge_info.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class UserService;

// Sign-in with a one-time code sent over WhatsApp, over a UserService's session.
class WhatsAppSignIn {
public:
    explicit WhatsAppSignIn(UserService &users);
    WhatsAppSignIn(const WhatsAppSignIn &) = delete;
    WhatsAppSignIn &operator=(const WhatsAppSignIn &) = delete;

    // Sends a one-time code to the WhatsApp number; the challenge to verify it against.
    QCoro::Task<WhatsAppOtpChallengeInfo> requestWhatsAppCode(QString phoneNumber);
    // Signs in (or opens the account, with a name) with the code; a restriction signs the session out first.
    QCoro::Task<UserModel> verifyWhatsAppCode(
        QString challengeId, QString code, std::optional<QString> name, QString phoneNumber);

private:
    UserService &m_users;
};
