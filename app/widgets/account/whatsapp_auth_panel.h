#pragma once

#include "app/models/account/user_model.h"
#include "app/models/account/whatsapp_otp_challenge_info.h"
#include "app/utils/async/clock_timer.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;
class GradientButton;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class UserService;
class ZazeText;

// The two steps of WhatsApp code sign-in that the sign-in and registration screens embed: the reader's number,
// then the code the back end sent to it (and a name when the number has no account yet). A signed-in user goes to
// onAuthenticated; onBusyChanged tells the host when a request starts and ends, so it can lock its own controls.
class WhatsAppAuthPanel : public QWidget {
    Q_OBJECT

public:
    using OnAuthenticated = std::function<void(const UserModel &user)>;
    using OnBusyChanged = std::function<void(bool busy)>;

    WhatsAppAuthPanel(UserService &userService, Clock &clock, OnAuthenticated onAuthenticated,
        OnBusyChanged onBusyChanged = nullptr, QWidget *parent = nullptr);
    ~WhatsAppAuthPanel() override;

    const std::optional<WhatsAppOtpChallengeInfo> &challenge() const { return m_challenge; }
    int cooldownSeconds() const { return m_cooldown; }
    bool isBusy() const { return m_busy; }
    const std::optional<QString> &errorText() const { return m_error; }

    // Step 2 as after a code request, without one (the gallery's pictures).
    void showChallenge(WhatsAppOtpChallengeInfo challenge);
    void setErrorText(std::optional<QString> error);

private:
    void buildPhoneStep();
    void buildCodeStep();
    void refresh();
    void clearError();
    void sendCode();
    void verifyCode();
    void resetStep();
    void startCooldown(int seconds);
    void setBusy(bool busy);
    void takeChallenge(WhatsAppOtpChallengeInfo challenge);
    QCoro::Task<> sendCodeNow(QString phone);
    QCoro::Task<> verifyCodeNow(WhatsAppOtpChallengeInfo challenge, QString code, std::optional<QString> name);

    UserService &m_userService;
    Clock &m_clock;
    OnAuthenticated m_onAuthenticated;
    OnBusyChanged m_onBusyChanged;

    std::optional<WhatsAppOtpChallengeInfo> m_challenge;
    int m_cooldown = 0;
    ClockTimer m_cooldownTimer;
    bool m_busy = false;
    std::optional<QString> m_error;
    std::optional<QCoro::Task<>> m_request;

    QWidget *m_errorBox = nullptr;
    ZazeText *m_errorLabel = nullptr;
    QWidget *m_phoneStep = nullptr;
    QLineEdit *m_phoneField = nullptr;
    QAction *m_recognisedIcon = nullptr;
    QLabel *m_phoneHelper = nullptr;
    GradientButton *m_sendButton = nullptr;
    QWidget *m_sendProgress = nullptr;
    QWidget *m_sendFace = nullptr;
    QWidget *m_codeStep = nullptr;
    ZazeText *m_challengePhone = nullptr;
    QPushButton *m_changeButton = nullptr;
    ZazeText *m_challengeNote = nullptr;
    QLineEdit *m_codeField = nullptr;
    QWidget *m_nameBlock = nullptr;
    QLineEdit *m_nameField = nullptr;
    GradientButton *m_verifyButton = nullptr;
    ZazeText *m_verifyLabel = nullptr;
    QWidget *m_verifyProgress = nullptr;
    QWidget *m_verifyFace = nullptr;
    QPushButton *m_resendButton = nullptr;
};
