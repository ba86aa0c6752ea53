/*
 * Builds the registration page on top of AuthScreen and turns each outcome into a result for the
 * page that opened it. The constructor makes the shared parts, the form and the frame, then
 * refreshes the texts that depend on the configuration. The form's check, request and answer are
 * supplied as overrides for the base class. Signing in by any route closes with true, an account
 * made without a session closes with false, and the sign-in link closes with no result. The
 * sign-in page closes itself on true and stays open on the other two.
 */
#include "app/screens/account/register_screen.h"

#include "app/services/account/user_service.h"
#include "app/utils/account/auth_form_rules.h"
#include "app/widgets/account/auth_method_selector.h"
#include "app/widgets/account/auth_text_field.h"
#include "app/widgets/account/auth_texts.h"
#include "app/widgets/kit/app_panel.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QLineEdit>
#include <QPushButton>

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
    // fromRgba() reads the value as alpha, red, green, blue, so the leading FF makes both ends of
    // the gradient opaque.
    auto *badge = new AppIconBadge(AuthIcons::glyph(AuthIcons::personAdd),
        RelativeLinearGradient::diagonal(QColor::fromRgba(0xFF3CC48A), QColor::fromRgba(0xFF17896B)));
    badge->setIconFamilies(AuthIcons::families());
    wrapInLayout(AuthTexts::registerTitle, AuthTexts::registerSubtitle, form, AuthIcons::arrowBack, badge,
        {iconChip(AuthTexts::profileChip, AuthIcons::verifiedUser),
            iconChip(AuthTexts::progressChip, AuthIcons::cloudDone)});
    // refresh() uses the note and the sign-in link without null checks, so the form has to be
    // built first.
    refresh();
    start();
}

QWidget *RegisterScreen::buildForm()
{
    const Form form = buildMethodForm(u"register"_s);
    // The heading is the same for every configuration, so it is set once here; refresh() changes
    // the note alone.
    m_heading->setText(AuthTexts::registerHeading);
    m_username = new AuthTextField(u"register-username-field"_s, AuthTexts::usernameLabel, AuthTexts::usernameHint,
        AuthIcons::person, AuthTextField::Kind::Plain, this);
    m_email = new AuthTextField(u"register-email-field"_s, AuthTexts::emailLabel, AuthTexts::emailHint,
        AuthIcons::alternateEmail, AuthTextField::Kind::Email, this);
    m_password = new AuthTextField(u"register-password-field"_s, AuthTexts::passwordLabel, AuthTexts::passwordHint,
        AuthIcons::lock, AuthTextField::Kind::Password, this);
    m_confirmation = new AuthTextField(u"register-confirm-field"_s, AuthTexts::confirmLabel, AuthTexts::confirmHint,
        AuthIcons::lockPerson, AuthTextField::Kind::Password, this);
    // Enter moves to the next field in this order. The loop makes three links: at i = 0 the user
    // name leads to the e-mail, at i = 2 the password leads to the confirmation. The last field
    // has no successor and submits the form instead. All four fields must exist before the loop,
    // because input() is called on them at once.
    const AuthTextField *order[] = {m_username, m_email, m_password, m_confirmation};
    for (int i = 0; i < 3; ++i) {
        QLineEdit *next = order[i + 1]->input();
        connect(order[i]->input(), &QLineEdit::returnPressed, this, [next] { next->setFocus(); });
    }
    connect(m_confirmation->input(), &QLineEdit::returnPressed, this, [this] { submitForm(); });
    for (AuthTextField *field : {m_username, m_email, m_password, m_confirmation})
        form.fields->addWidget(field);
    addSubmitButton(form.fields, u"register-submit-button"_s, AuthTexts::registerButton);

    form.column->addWidget(linkRow(AuthTexts::haveAccount, AuthTexts::signInLink, u"register-sign-in-link"_s,
        m_signInLink, [this] { closeWith({}); }));
    endForm(form);
    return form.widget;
}

void RegisterScreen::refresh()
{
    const bool social = m_setup.googleEnabled || m_setup.appleEnabled;
    // WhatsApp takes precedence: with WhatsApp and Google both enabled the WhatsApp note is shown.
    // The social note needs Google or Apple without WhatsApp.
    m_note->setText(m_setup.whatsappEnabled ? AuthTexts::registerNoteWhatsApp
            : social                        ? AuthTexts::registerNoteSocial
                                            : AuthTexts::registerNotePlain);
    refreshForm();
    m_signInLink->setEnabled(!m_busy);
}

bool RegisterScreen::validate()
{
    // Each message is set before the result is worked out, so all mistakes show together. The
    // confirmation is compared with the password as typed, spaces included.
    m_username->setError(AuthFormRules::registrationUsername(m_username->text()));
    m_email->setError(AuthFormRules::optionalEmail(m_email->text()));
    m_password->setError(AuthFormRules::password(m_password->text()));
    m_confirmation->setError(AuthFormRules::passwordConfirmation(m_confirmation->text(), m_password->text()));
    return !m_username->error() && !m_email->error() && !m_password->error() && !m_confirmation->error();
}

QCoro::Task<std::optional<UserModel>> RegisterScreen::sendForm(std::shared_ptr<UserService> users)
{
    // The service takes the e-mail first and the user name last; all are texts, so the compiler
    // would not notice a swap. An e-mail left blank is sent as an empty text.
    return users->registerUser(m_email->text().trimmed(), m_password->text(), m_username->text().trimmed());
}

void RegisterScreen::onFormAnswered(const std::optional<UserModel> &user)
{
    // The message is requested before closeWith(), while this page is still in place. The sign-in
    // page reads the result: true closes it as well, false leaves it open for the new account's
    // user name and password.
    if (user) {
        showSuccessSnackBar(this, AuthTexts::registered);
        closeWith(true);
    } else {
        // The account exists but no session opened: the reader signs in on the page below.
        showInfoSnackBar(this, AuthTexts::registeredSignInNow);
        closeWith(false);
    }
}

void RegisterScreen::onWhatsAppSignedIn(const UserModel &)
{
    showSuccessSnackBar(this, AuthTexts::whatsAppRegistered);
    closeWith(true);
}

void RegisterScreen::onSocialSignedIn(SocialProvider provider, const UserModel &)
{
    // Google has a message of its own; the other provider closes with true and shows none here.
    if (provider == SocialProvider::Google)
        showSuccessSnackBar(this, AuthTexts::googleRegistered);
    closeWith(true);
}
