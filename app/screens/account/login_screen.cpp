#include "app/screens/account/login_screen.h"

#include "app/screens/account/register_screen.h"
#include "app/services/account/sign_in_failure_text.h"
#include "app/services/account/user_service.h"
#include "app/theme/theme_role.h"
#include "app/utils/account/auth_form_rules.h"
#include "app/utils/async/operation_cancelled.h"
#include "app/widgets/account/auth_method_selector.h"
#include "app/widgets/account/auth_text_field.h"
#include "app/widgets/account/auth_texts.h"
#include "app/widgets/kit/app_panel.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/kit/gradient_button.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

LoginScreen::LoginScreen(AuthScreenDependencies dependencies, QWidget *parent)
    : AuthScreen(AuthScreenKind::SignIn, std::move(dependencies), parent)
{
    setObjectName(u"login-screen"_s);
    buildSharedParts({
        .keyPrefix = u"login"_s,
        .passwordMethodLabel = AuthTexts::passwordMethod,
        .passwordMethodIcon = AuthIcons::person,
        .googleLabel = AuthTexts::googleSignIn,
        .appleLabel = AuthTexts::appleSignIn,
        .manualDivider = AuthTexts::manualSignInDivider,
    });
    QWidget *form = buildForm();
    auto *badge = new AppIconBadge(AuthIcons::glyph(AuthIcons::login));
    badge->setIconFamilies(AuthIcons::families());
    m_methodsChip = iconChip({}, AuthIcons::hub);
    m_methodsChip->setObjectName(u"login-methods-chip"_s);
    wrapInLayout(AuthTexts::signInTitle, AuthTexts::signInSubtitle, form, AuthIcons::close, badge,
        {iconChip(AuthTexts::secureChip, AuthIcons::shield), m_methodsChip,
            iconChip(AuthTexts::quickStartChip, AuthIcons::bolt)});
    refresh();
    start();
}

QWidget *LoginScreen::buildForm()
{
    auto *form = new QWidget(this);
    form->setObjectName(u"login-form"_s);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    m_heading = formHeading(u"login-heading"_s);
    m_note = formNote(u"login-heading-note"_s);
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
    auto *password = new QVBoxLayout(m_passwordSection);
    password->setContentsMargins(0, 0, 0, 0);
    password->setSpacing(14);
    m_passwordSlot = new QVBoxLayout;
    m_passwordSlot->setSpacing(14);
    password->addLayout(m_passwordSlot);
    m_username = new AuthTextField(u"login-username-field"_s, AuthTexts::usernameLabel, AuthTexts::usernameHint,
        AuthIcons::person, AuthTextField::Kind::Plain, this);
    connect(m_username->input(), &QLineEdit::returnPressed, this, [this] { m_password->input()->setFocus(); });
    password->addWidget(m_username);
    m_password = new AuthTextField(u"login-password-field"_s, AuthTexts::passwordLabel, AuthTexts::passwordHint,
        AuthIcons::lock, AuthTextField::Kind::Password, this);
    connect(m_password->input(), &QLineEdit::returnPressed, this, [this] { handleLogin(); });
    password->addWidget(m_password);
    auto *forgot = new QPushButton;
    ScriptTexts::setText(forgot, AuthTexts::forgotPassword);
    forgot->setObjectName(u"login-forgot-password"_s);
    setThemeRole(forgot, ThemeRole::TextButton);
    connect(forgot, &QPushButton::clicked, this, [this] { showInfoSnackBar(this, AuthTexts::resetUnavailable); });
    password->addWidget(forgot, 0, Qt::AlignTrailing);
    const MainButton submit = mainButton(u"login-submit-button"_s, AuthTexts::signInButton, [this] { handleLogin(); });
    m_submit = submit.button;
    m_submitFace = submit.face;
    m_submitRing = submit.ring;
    password->addWidget(m_submit);
    column->addWidget(m_passwordSection);

    column->addWidget(linkRow(AuthTexts::noAccount, AuthTexts::registerLink, u"login-register-link"_s, m_registerLink,
        [this] { openRegisterScreen(); }));
    m_guestButton
        = new QPushButton(AuthIcons::glyphIcon(AuthIcons::explore, palette().color(QPalette::ButtonText)), QString());
    ScriptTexts::setText(m_guestButton, AuthTexts::guestMode);
    m_guestButton->setObjectName(u"login-guest-button"_s);
    m_guestButton->setMinimumHeight(48);
    setThemeRole(m_guestButton, ThemeRole::OutlinedButton);
    connect(m_guestButton, &QPushButton::clicked, this, [this] { continueAsGuest(); });
    column->addWidget(m_guestButton);
    column->addWidget(legalLinks());
    watchTyping(form);
    return form;
}

QString LoginScreen::methodsChipLabel() const
{
    QStringList ways;
    if (m_setup.whatsappEnabled)
        ways << u"WhatsApp"_s;
    if (m_setup.googleEnabled)
        ways << u"Google"_s;
    if (m_setup.appleEnabled)
        ways << u"Apple"_s;
    return ways.join(u" / "_s);
}

void LoginScreen::refresh()
{
    const bool others = hasOtherWays();
    m_heading->setText(others ? AuthTexts::chooseMethodHeading : AuthTexts::passwordHeading);
    m_note->setText(others ? AuthTexts::chooseMethodNote : AuthTexts::passwordNote);
    m_methodsChip->setLabel(methodsChipLabel());
    m_methodsChip->setVisible(others);
    if (QWidget *chips = m_methodsChip->parentWidget())
        chips->updateGeometry();
    arrangeMethods(m_whatsAppSlot, m_passwordSlot);
    m_passwordSection->setVisible(!(m_setup.whatsappEnabled && m_mode == SignInMode::WhatsApp));
    showMainButtonBusy({m_submit, m_submitFace, m_submitRing}, [this] { handleLogin(); });
    m_registerLink->setEnabled(!m_busy);
    m_guestButton->setEnabled(!m_busy);
}

bool LoginScreen::validate()
{
    m_username->setError(AuthFormRules::signInUsername(m_username->text()));
    m_password->setError(AuthFormRules::password(m_password->text()));
    return !m_username->error() && !m_password->error();
}

void LoginScreen::handleLogin()
{
    if (m_busy || !validate())
        return;
    m_busy = true;
    refresh();
    m_action.emplace(signIn(m_username->text().trimmed(), m_password->text()));
}

QCoro::Task<> LoginScreen::signIn(QString username, QString password)
{
    QPointer self = this;
    const std::shared_ptr<UserService> users = m_users; // outlives the screen while the request is out
    std::optional<UserModel> user;
    std::optional<QString> failure;
    try {
        QCoro::Task<UserModel> signingIn = users->login(username, password);
        user = co_await std::move(signingIn);
    } catch (const OperationCancelled &) {
        // the screen closed its service
    } catch (const std::exception &error) {
        failure = signInFailureText(error, SignInFailurePlace::SignInScreen);
    }
    if (!self || !self->stillShown())
        co_return;
    if (user) {
        self->succeed(*user);
        co_return;
    }
    if (failure)
        showErrorSnackBar(self, *failure);
    self->m_busy = false;
    self->refresh();
}

void LoginScreen::succeed(const UserModel &user)
{
    QString name = user.username.value_or(QString()).trimmed();
    if (name.isEmpty())
        name = user.email.value_or(QString()).trimmed();
    if (name.isEmpty())
        name = AuthTexts::unnamedUser;
    QWidget *below = pageBelow();
    closeWith(true);
    showSuccessSnackBar(below, AuthTexts::welcome + name);
}

void LoginScreen::onWhatsAppSignedIn(const UserModel &user)
{
    succeed(user);
}

void LoginScreen::onSocialSignedIn(SocialProvider provider, const UserModel &user)
{
    if (provider == SocialProvider::Google)
        succeed(user);
    else
        closeWith(true);
}

void LoginScreen::openRegisterScreen()
{
    if (m_busy || Navigator::of(this) == nullptr)
        return;
    m_registration.emplace(waitForRegistration());
}

QCoro::Task<> LoginScreen::waitForRegistration()
{
    QPointer self = this;
    Navigator *navigator = Navigator::of(this);
    QCoro::Task<QVariant> pushing = navigator->pushForResult(new RegisterScreen(m_dependencies));
    const QVariant result = co_await std::move(pushing);
    // Only a registration that signed in closes this page too; false asks the reader to sign in here.
    if (self && self->stillShown() && result.typeId() == QMetaType::Bool && result.toBool())
        self->closeWith(true);
}

void LoginScreen::continueAsGuest()
{
    if (m_busy)
        return;
    QWidget *below = pageBelow();
    closeWith({});
    showInfoSnackBar(below, AuthTexts::guestContinues);
}
