#include "app/screens/account/register_screen.h"

#include "app/services/account/sign_in_failure_text.h"
#include "app/services/account/user_service.h"
#include "app/utils/account/auth_form_rules.h"
#include "app/utils/async/operation_cancelled.h"
#include "app/widgets/account/auth_method_selector.h"
#include "app/widgets/account/auth_text_field.h"
#include "app/widgets/account/auth_texts.h"
#include "app/widgets/kit/app_panel.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/kit/gradient_button.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

RegisterScreen::RegisterScreen(AuthScreenDependencies dependencies, QWidget *parent)
    : AuthScreen(AuthScreenKind::Registration, std::move(dependencies), parent)
{
    setObjectName(u"register-screen"_s);
    buildSharedParts({
        .keyPrefix = u"register"_s,
        .passwordMethodLabel = AuthTexts::manualRegisterMethod,
        .passwordMethodIcon = AuthIcons::personAdd,
        .googleLabel = AuthTexts::googleRegister,
        .appleLabel = AuthTexts::appleRegister,
        .manualDivider = AuthTexts::manualRegisterDivider,
    });
    QWidget *form = buildForm();
    auto *badge = new AppIconBadge(AuthIcons::glyph(AuthIcons::personAdd),
        RelativeLinearGradient::diagonal(QColor::fromRgba(0xFF3CC48A), QColor::fromRgba(0xFF17896B)));
    badge->setIconFamilies(AuthIcons::families());
    wrapInLayout(AuthTexts::registerTitle, AuthTexts::registerSubtitle, form, AuthIcons::arrowBack, badge,
        {iconChip(AuthTexts::profileChip, AuthIcons::verifiedUser),
            iconChip(AuthTexts::progressChip, AuthIcons::cloudDone)});
    refresh();
    start();
}

QWidget *RegisterScreen::buildForm()
{
    auto *form = new QWidget(this);
    form->setObjectName(u"register-form"_s);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    m_heading = formHeading(u"register-heading"_s);
    m_heading->setText(AuthTexts::registerHeading);
    m_note = formNote(u"register-heading-note"_s);
    auto *headingBlock = new QVBoxLayout;
    headingBlock->setSpacing(4);
    headingBlock->addWidget(m_heading);
    headingBlock->addWidget(m_note);
    column->addLayout(headingBlock);
    column->addWidget(m_selector);
    m_whatsAppSlot = new QVBoxLayout;
    m_whatsAppSlot->setSpacing(14);
    column->addLayout(m_whatsAppSlot);

    m_passwordSection = new QWidget(form);
    auto *fields = new QVBoxLayout(m_passwordSection);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(14);
    m_passwordSlot = new QVBoxLayout;
    m_passwordSlot->setSpacing(14);
    fields->addLayout(m_passwordSlot);
    m_username = new AuthTextField(u"register-username-field"_s, AuthTexts::usernameLabel, AuthTexts::usernameHint,
        AuthIcons::person, AuthTextField::Kind::Plain, this);
    m_email = new AuthTextField(u"register-email-field"_s, AuthTexts::emailLabel, AuthTexts::emailHint,
        AuthIcons::alternateEmail, AuthTextField::Kind::Email, this);
    m_password = new AuthTextField(u"register-password-field"_s, AuthTexts::passwordLabel, AuthTexts::passwordHint,
        AuthIcons::lock, AuthTextField::Kind::Password, this);
    m_confirmation = new AuthTextField(u"register-confirm-field"_s, AuthTexts::confirmLabel, AuthTexts::confirmHint,
        AuthIcons::lockPerson, AuthTextField::Kind::Password, this);
    const AuthTextField *order[] = {m_username, m_email, m_password, m_confirmation};
    for (int i = 0; i < 3; ++i) {
        QLineEdit *next = order[i + 1]->input();
        connect(order[i]->input(), &QLineEdit::returnPressed, this, [next] { next->setFocus(); });
    }
    connect(m_confirmation->input(), &QLineEdit::returnPressed, this, [this] { handleRegister(); });
    for (AuthTextField *field : {m_username, m_email, m_password, m_confirmation})
        fields->addWidget(field);
    const MainButton submit
        = mainButton(u"register-submit-button"_s, AuthTexts::registerButton, [this] { handleRegister(); });
    m_submit = submit.button;
    m_submitFace = submit.face;
    m_submitRing = submit.ring;
    fields->addWidget(m_submit);
    column->addWidget(m_passwordSection);

    column->addWidget(linkRow(AuthTexts::haveAccount, AuthTexts::signInLink, u"register-sign-in-link"_s, m_signInLink,
        [this] { closeWith({}); }));
    column->addWidget(legalLinks());
    watchTyping(form);
    return form;
}

void RegisterScreen::refresh()
{
    const bool social = m_setup.googleEnabled || m_setup.appleEnabled;
    m_note->setText(m_setup.whatsappEnabled ? AuthTexts::registerNoteWhatsApp
            : social                        ? AuthTexts::registerNoteSocial
                                            : AuthTexts::registerNotePlain);
    arrangeMethods(m_whatsAppSlot, m_passwordSlot);
    m_passwordSection->setVisible(!(m_setup.whatsappEnabled && m_mode == SignInMode::WhatsApp));
    showMainButtonBusy({m_submit, m_submitFace, m_submitRing}, [this] { handleRegister(); });
    m_signInLink->setEnabled(!m_busy);
}

bool RegisterScreen::validate()
{
    m_username->setError(AuthFormRules::registrationUsername(m_username->text()));
    m_email->setError(AuthFormRules::optionalEmail(m_email->text()));
    m_password->setError(AuthFormRules::password(m_password->text()));
    m_confirmation->setError(AuthFormRules::passwordConfirmation(m_confirmation->text(), m_password->text()));
    return !m_username->error() && !m_email->error() && !m_password->error() && !m_confirmation->error();
}

void RegisterScreen::handleRegister()
{
    if (m_busy || !validate())
        return;
    m_busy = true;
    refresh();
    m_action.emplace(registerNow(m_email->text().trimmed(), m_password->text(), m_username->text().trimmed()));
}

QCoro::Task<> RegisterScreen::registerNow(QString email, QString password, QString username)
{
    QPointer self = this;
    const std::shared_ptr<UserService> users = m_users; // outlives the screen while the request is out
    std::optional<std::optional<UserModel>> outcome;
    std::optional<QString> failure;
    try {
        QCoro::Task<std::optional<UserModel>> registering = users->registerUser(email, password, username);
        outcome = co_await std::move(registering);
    } catch (const OperationCancelled &) {
        // the screen closed its service
    } catch (const std::exception &error) {
        failure = signInFailureText(error, SignInFailurePlace::RegistrationScreen);
    }
    if (!self || !self->stillShown())
        co_return;
    if (outcome) {
        if (*outcome) {
            showSuccessSnackBar(self, AuthTexts::registered);
            self->closeWith(true);
        } else {
            // The account exists but no session opened: the reader signs in on the page below.
            showInfoSnackBar(self, AuthTexts::registeredSignInNow);
            self->closeWith(false);
        }
        co_return;
    }
    if (failure)
        showErrorSnackBar(self, *failure);
    self->m_busy = false;
    self->refresh();
}

void RegisterScreen::onWhatsAppSignedIn(const UserModel &)
{
    showSuccessSnackBar(this, AuthTexts::whatsAppRegistered);
    closeWith(true);
}

void RegisterScreen::onSocialSignedIn(SocialProvider provider, const UserModel &)
{
    if (provider == SocialProvider::Google)
        showSuccessSnackBar(this, AuthTexts::googleRegistered);
    closeWith(true);
}
