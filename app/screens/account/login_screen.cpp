/*
 * Builds the sign-in page on top of AuthScreen and decides how each way of signing in ends. The
 * constructor makes the shared parts, the form and the frame around them, then fills in what
 * depends on the configuration. For a submitted form it gives the base class the check, the
 * request and the handling of the answer. A password, WhatsApp or Google sign-in ends in
 * succeed(), which closes the page with true and greets the user on the page below. Registration
 * is opened from here as a coroutine, and its result can close this page too.
 */
#include "app/screens/account/login_screen.h"

#include "app/services/account/user_service.h"
#include "app/theme/theme_role.h"
#include "app/utils/account/auth_form_rules.h"
#include "app/widgets/account/auth_method_selector.h"
#include "app/widgets/account/auth_text_field.h"
#include "app/widgets/account/auth_texts.h"
#include "app/widgets/kit/app_panel.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// Turns the plain user the service gives into the optional that sendForm() has to return; an
// exception from the login passes through to whoever awaits this. The parameters are taken by
// value, so the coroutine's frame holds the service and both texts while the login is under way.
QCoro::Task<std::optional<UserModel>> signInWith(std::shared_ptr<UserService> users, QString username, QString password)
{
    QCoro::Task<UserModel> signingIn = users->login(username, password);
    UserModel user = co_await std::move(signingIn);
    co_return user;
}

} // namespace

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
    // The chip starts without a label; refresh() gives it its text and hides it when there is no
    // other way to sign in.
    m_methodsChip = iconChip({}, AuthIcons::hub);
    m_methodsChip->setObjectName(u"login-methods-chip"_s);
    wrapInLayout(AuthTexts::signInTitle, AuthTexts::signInSubtitle, form, AuthIcons::close, badge,
        {iconChip(AuthTexts::secureChip, AuthIcons::shield), m_methodsChip,
            iconChip(AuthTexts::quickStartChip, AuthIcons::bolt)});
    // refresh() uses the chip, the register link and the guest button without null checks, so it
    // has to come after all three are made.
    refresh();
    start();
}

QWidget *LoginScreen::buildForm()
{
    const Form form = buildMethodForm(u"login"_s);
    m_username = new AuthTextField(u"login-username-field"_s, AuthTexts::usernameLabel, AuthTexts::usernameHint,
        AuthIcons::person, AuthTextField::Kind::Plain, this);
    // m_password is still null at this point. The slot reads it through `this` when Enter is
    // pressed, and by then the field made below exists.
    connect(m_username->input(), &QLineEdit::returnPressed, this, [this] { m_password->input()->setFocus(); });
    form.fields->addWidget(m_username);
    m_password = new AuthTextField(u"login-password-field"_s, AuthTexts::passwordLabel, AuthTexts::passwordHint,
        AuthIcons::lock, AuthTextField::Kind::Password, this);
    connect(m_password->input(), &QLineEdit::returnPressed, this, [this] { submitForm(); });
    form.fields->addWidget(m_password);
    auto *forgot = new QPushButton;
    ScriptTexts::setText(forgot, AuthTexts::forgotPassword);
    forgot->setObjectName(u"login-forgot-password"_s);
    setThemeRole(forgot, ThemeRole::TextButton);
    connect(forgot, &QPushButton::clicked, this, [this] { showInfoSnackBar(this, AuthTexts::resetUnavailable); });
    form.fields->addWidget(forgot, 0, Qt::AlignTrailing);
    addSubmitButton(form.fields, u"login-submit-button"_s, AuthTexts::signInButton);

    form.column->addWidget(linkRow(AuthTexts::noAccount, AuthTexts::registerLink, u"login-register-link"_s,
        m_registerLink, [this] { openRegisterScreen(); }));
    m_guestButton
        = new QPushButton(AuthIcons::glyphIcon(AuthIcons::explore, palette().color(QPalette::ButtonText)), QString());
    ScriptTexts::setText(m_guestButton, AuthTexts::guestMode);
    m_guestButton->setObjectName(u"login-guest-button"_s);
    m_guestButton->setMinimumHeight(48);
    setThemeRole(m_guestButton, ThemeRole::OutlinedButton);
    connect(m_guestButton, &QPushButton::clicked, this, [this] { continueAsGuest(); });
    form.column->addWidget(m_guestButton);
    endForm(form);
    return form.widget;
}

QString LoginScreen::methodsChipLabel() const
{
    // The order is fixed and the separator stands between entries alone: Google and Apple give
    // "Google / Apple", Google by itself gives "Google".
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
    // A new label or visibility changes the room the chip needs, so the row around it is told to
    // lay itself out again.
    if (QWidget *chips = m_methodsChip->parentWidget())
        chips->updateGeometry();
    refreshForm();
    m_registerLink->setEnabled(!m_busy);
    m_guestButton->setEnabled(!m_busy);
}

bool LoginScreen::validate()
{
    // Both fields are checked before either result is read, so a reader with two mistakes sees
    // both messages at once.
    m_username->setError(AuthFormRules::signInUsername(m_username->text()));
    m_password->setError(AuthFormRules::password(m_password->text()));
    return !m_username->error() && !m_password->error();
}

QCoro::Task<std::optional<UserModel>> LoginScreen::sendForm(std::shared_ptr<UserService> users)
{
    // Spaces around the user name are dropped, so " reader " is sent as "reader". The password
    // goes as typed, since a space can be part of it.
    return signInWith(std::move(users), m_username->text().trimmed(), m_password->text());
}

void LoginScreen::onFormAnswered(const std::optional<UserModel> &user)
{
    if (user)
        succeed(*user);
}

void LoginScreen::succeed(const UserModel &user)
{
    // The greeting takes the user name, then the e-mail, then a fixed text. A name of spaces alone
    // trims to empty and counts as missing.
    QString name = user.username.value_or(QString()).trimmed();
    if (name.isEmpty())
        name = user.email.value_or(QString()).trimmed();
    if (name.isEmpty())
        name = AuthTexts::unnamedUser;
    // The page below is looked up while this one is still in place; the greeting has to appear on
    // the page that remains.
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
    // Google gets the greeting of succeed(); the other provider closes the page with true and
    // shows no message here.
    if (provider == SocialProvider::Google)
        succeed(user);
    else
        closeWith(true);
}

void LoginScreen::openRegisterScreen()
{
    // Nothing opens while a request is running, when the page is on no navigator, or when no
    // registration opener was supplied.
    if (m_busy || Navigator::of(this) == nullptr || !m_dependencies.openRegistration)
        return;
    m_registration.emplace(waitForRegistration());
}

QCoro::Task<> LoginScreen::waitForRegistration()
{
    // The page can be destroyed while registration is open, so it is watched through a QPointer
    // and tested before any member is used. A missing result counts as false: leaving registration
    // keeps the sign-in page open.
    QPointer self = this;
    QCoro::Task<std::optional<bool>> opening = m_dependencies.openRegistration(this);
    const std::optional<bool> signedIn = co_await std::move(opening);
    // Only a registration that signed in closes this page too; false asks the reader to sign in here.
    if (self && self->stillShown() && signedIn.value_or(false))
        self->closeWith(true);
}

void LoginScreen::continueAsGuest()
{
    if (m_busy)
        return;
    QWidget *below = pageBelow();
    // An empty result means no sign-in, which openSignInPage() reports as none.
    closeWith({});
    showInfoSnackBar(below, AuthTexts::guestContinues);
}
