/*
 * Drives the account page shared by several forms: it loads the social configuration, moves the
 * sign-in pieces between two slots, sends the form and closes with a result. A derived page calls
 * buildSharedParts first, then buildMethodForm, adds its fields, and calls addSubmitButton,
 * endForm and finally start. Changes to m_setup, m_mode or m_busy are followed by the virtual
 * refresh, and refreshForm turns that state into visible pieces. Work that outlives a call returns
 * through a QPointer and stillShown, so an answer arriving after the page has closed changes
 * nothing on it.
 */
#include "app/screens/account/auth_screen.h"

#include "app/services/account/sign_in_failure_text.h"
#include "app/services/account/user_service.h"
#include "app/theme/app_theme.h"
#include "app/theme/discovery_colors.h"
#include "app/theme/display_settings.h"
#include "app/theme/theme_role.h"
#include "app/utils/async/operation_cancelled.h"
#include "app/widgets/account/auth_method_selector.h"
#include "app/widgets/account/auth_screen_layout.h"
#include "app/widgets/account/auth_texts.h"
#include "app/widgets/account/labelled_divider.h"
#include "app/widgets/account/social_buttons_row.h"
#include "app/widgets/account/whatsapp_auth_panel.h"
#include "app/widgets/kit/app_panel.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/kit/gradient_button.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The glyph is only a character, so the chip also needs the icon font families to draw it. The
// chip has no parent yet; the caller must place it.
AppInfoChip *AuthScreen::iconChip(const QString &label, char16_t icon)
{
    auto *chip = new AppInfoChip(label, AuthIcons::glyph(icon));
    chip->setIconFamilies(AuthIcons::families());
    return chip;
}

// m_users is made from m_dependencies, not from the parameter, which has been moved from by then;
// this relies on m_dependencies being declared before m_users. An empty makeUserService would
// throw here.
AuthScreen::AuthScreen(AuthScreenKind kind, AuthScreenDependencies dependencies, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_dependencies(std::move(dependencies))
    , m_users(m_dependencies.makeUserService())
{
    setAttribute(Qt::WA_TranslucentBackground);
}

// The user service is shared: requests still out end on their own.
AuthScreen::~AuthScreen() = default;

void AuthScreen::showEvent(QShowEvent *event)
{
    // Built before it had a place under the settings: its plain texts take the reader's script now, and follow it.
    ScriptTexts::refresh(this);
    // A page can be shown many times; the stored connection keeps the refresh connected once. If
    // no settings are found, it stays empty and the next show tries again.
    if (!m_settingsChanged) {
        if (DisplaySettings *settings = DisplaySettings::find(this))
            m_settingsChanged
                = connect(settings, &DisplaySettings::changed, this, [this] { ScriptTexts::refresh(this); });
    }
    QWidget::showEvent(event);
}

// The pieces are children of the page but sit in no layout yet; arrangeMethods places them later.
// Object names derive from the prefix: "login" would give "login-social-divider".
void AuthScreen::buildSharedParts(const SharedParts &parts)
{
    m_selector = new AuthMethodSelector(
        parts.keyPrefix + u"-auth-method-selector"_s, parts.passwordMethodLabel, parts.passwordMethodIcon,
        [this](SignInMode mode) {
            // A request in flight belongs to the method it was started with, so a switch is
            // dropped until the page unlocks.
            if (m_busy)
                return;
            m_mode = mode;
            markChosenByReader();
            refresh();
        },
        this);
    QPointer self = this;
    // The panel reports its end even after the screen has gone; the copy keeps the service alive until then.
    WhatsAppAuthPanel::OnBusyChanged onBusy = [self, users = m_users](bool busy) {
        if (self)
            self->setLoadingSafely(busy);
    };
    // The service and the clock are dereferenced here, so both must be set before this call.
    m_whatsApp = new WhatsAppAuthPanel(
        *m_users, *m_dependencies.clock,
        [self](const UserModel &user) {
            if (self && self->stillShown())
                self->onWhatsAppSignedIn(user);
        },
        std::move(onBusy), this);
    m_socialDivider = new LabelledDivider(AuthTexts::socialDivider, this);
    m_socialDivider->setObjectName(parts.keyPrefix + u"-social-divider"_s);
    m_manualDivider = new LabelledDivider(parts.manualDivider, this);
    m_manualDivider->setObjectName(parts.keyPrefix + u"-manual-divider"_s);
    m_socialButtons = new SocialButtonsRow(
        parts.keyPrefix, {parts.googleLabel, parts.appleLabel}, [this] { runSocial(SocialProvider::Google); },
        [this] { runSocial(SocialProvider::Apple); }, this);
}

// QCoro tasks run at once up to their first suspension. A loader that answers without suspending
// therefore reaches refresh inside this call, which is why the form must already be complete.
void AuthScreen::start()
{
    ScriptTexts::refresh(this);
    m_setupLoad.emplace(loadSocialSetup());
}

QCoro::Task<> AuthScreen::loadSocialSetup()
{
    // `this` may be gone after the co_await, so everything past it goes through this pointer.
    QPointer self = this;
    std::optional<SocialSignInSetup> setup;
    try {
        // The loader can ask at any moment whether its choice of method still matters; a destroyed
        // page answers yes, the same as a reader who has already chosen.
        QCoro::Task<std::optional<SocialSignInSetup>> loading
            = m_dependencies.loadSocialSetup(m_users, [self] { return !self || self->m_chosenByReader; });
        setup = co_await std::move(loading);
    } catch (const std::exception &error) {
        // A failure is only logged: `setup` stays empty and the page keeps the password form it
        // started with.
        qWarning().noquote() << "[Auth] social configuration failed:" << error.what();
    }
    if (!self || !self->stillShown() || !setup)
        co_return; // closed meanwhile, or the region offers only the password form
    self->applySocialSetup(*setup);
}

void AuthScreen::applySocialSetup(const SocialSignInSetup &setup)
{
    // Stored before refresh, because arrangeMethods and refreshForm read the enabled ways from
    // m_setup.
    m_setup = setup;
    // The reader's own choice, or a form already typed into, stays.
    if (setup.whatsappEnabled && setup.mode == SignInMode::WhatsApp && !m_chosenByReader)
        m_mode = SignInMode::WhatsApp;
    // This wins even over the reader's choice, since the WhatsApp method has no panel to show
    // then. With WhatsApp enabled and suggested, an untouched page switches to it, while a page
    // already typed into keeps its method.
    if (!setup.whatsappEnabled)
        m_mode = SignInMode::Password;
    refresh();
}

void AuthScreen::arrangeMethods(QBoxLayout *whatsAppSlot, QBoxLayout *passwordSlot)
{
    const bool social = m_setup.googleEnabled || m_setup.appleEnabled;
    // Both conditions are needed: m_mode alone could name WhatsApp while the configuration does
    // not offer it.
    const bool whatsAppMode = m_setup.whatsappEnabled && m_mode == SignInMode::WhatsApp;
    m_selector->setVisible(m_setup.whatsappEnabled);
    m_selector->setMode(m_mode);
    m_selector->setEnabled(!m_busy);
    m_socialButtons->setWays(m_setup.googleEnabled, m_setup.appleEnabled);
    m_socialButtons->setBusy(m_busy);

    // The buttons move between the two places; each place is empty while the other holds them.
    for (QWidget *piece : {static_cast<QWidget *>(m_whatsApp), static_cast<QWidget *>(m_socialDivider),
             static_cast<QWidget *>(m_socialButtons), static_cast<QWidget *>(m_manualDivider)}) {
        // Taking each piece out of both layouts first makes the method repeatable: a second
        // refresh neither duplicates an entry nor changes the order. removeWidget leaves the
        // widget's parent alone and does nothing for a layout that does not hold it.
        whatsAppSlot->removeWidget(piece);
        passwordSlot->removeWidget(piece);
    }
    // With WhatsApp and Google enabled, WhatsApp mode fills the first slot with panel, divider and
    // buttons. Switching to the password empties it and puts the buttons and the manual divider
    // above the fields. The buttons have to leave the password section because refreshForm hides
    // it whole.
    if (whatsAppMode) {
        whatsAppSlot->addWidget(m_whatsApp);
        whatsAppSlot->addWidget(m_socialDivider);
        whatsAppSlot->addWidget(m_socialButtons);
    } else {
        passwordSlot->addWidget(m_socialButtons);
        passwordSlot->addWidget(m_manualDivider);
    }
    // Pieces left out of both layouts must be hidden, or they would stay where they were last
    // drawn. The dividers also disappear when neither Google nor Apple is enabled, as there is
    // nothing to divide.
    m_whatsApp->setVisible(whatsAppMode);
    m_socialDivider->setVisible(whatsAppMode && social);
    m_manualDivider->setVisible(!whatsAppMode && social);
    m_socialButtons->setVisible(social);
}

// Repeating the current value causes no refresh, and a closed page keeps its last state, so late
// calls from the panel or a social flow are harmless to it.
void AuthScreen::setLoadingSafely(bool busy)
{
    if (!stillShown() || busy == m_busy)
        return;
    m_busy = busy;
    refresh();
}

void AuthScreen::watchTyping(QWidget *form)
{
    // Finds the fields that exist now, at any depth; ones added later are not watched. textEdited
    // fires for the reader's typing but not for setText, so prefilled text does not count as a
    // choice.
    for (QLineEdit *field : form->findChildren<QLineEdit *>()) {
        if (m_whatsApp != nullptr && m_whatsApp->isAncestorOf(field))
            continue;
        connect(field, &QLineEdit::textEdited, this, [this] { markChosenByReader(); });
    }
}

// Either sign is enough: closeWith sets the flag, and the navigator knows of pages popped some
// other way. Visibility is not tested, so a page merely covered by another still counts as shown.
bool AuthScreen::stillShown() const
{
    return !m_closed && !Navigator::isPopped(this);
}

void AuthScreen::closeWith(QVariant result)
{
    if (m_closed)
        return;
    // Set before closePage, so anything that runs during the closing already sees the page as
    // closed. The first result wins; later calls return above.
    m_closed = true;
    Navigator::closePage(this, std::move(result));
}

// Without a navigator the top-level window stands in, which is the page itself if it has no
// parent.
QWidget *AuthScreen::pageBelow() const
{
    if (Navigator *navigator = Navigator::of(this))
        return navigator;
    return window();
}

// The page does not lock itself here; the flow does so through setBusy. The request carries a copy
// of the configuration as it is at the press, and a retry comes back through this method and its
// busy check.
void AuthScreen::runSocial(SocialProvider provider)
{
    if (m_busy || !m_dependencies.socialSignIn)
        return;
    QPointer self = this;
    m_dependencies.socialSignIn(SocialSignInRequest {
        .provider = provider,
        .screen = m_kind,
        .page = this,
        .users = m_users,
        .setup = m_setup,
        .setBusy =
            [self](bool busy) {
                if (self)
                    self->setLoadingSafely(busy);
            },
        .succeed =
            [self, provider](const UserModel &user) {
                if (self && self->stillShown())
                    self->onSocialSignedIn(provider, user);
            },
        .stillShown = [self] { return self && self->stillShown(); },
        .retry =
            [self, provider] {
                if (self && self->stillShown())
                    self->runSocial(provider);
            },
    });
}

QWidget *AuthScreen::legalLinks()
{
    auto *links = new QWidget(this);
    auto *row = new QHBoxLayout(links);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addStretch();
    const struct {
        LegalDocumentType type;
        QString key;
    } documents[] = {{LegalDocumentType::privacyPolicy, u"auth-privacy-link"_s},
        {LegalDocumentType::termsOfUse, u"auth-terms-link"_s}};
    for (const auto &document : documents) {
        // Only the title is used, so the licence address can stay empty.
        const QString title = legalDocumentContent(document.type, {}).title;
        auto *link = new QPushButton;
        ScriptTexts::setText(link, title);
        link->setObjectName(document.key);
        setThemeRole(link, ThemeRole::TextButton);
        // The type is copied into the handler because `documents` ends with this method.
        connect(link, &QPushButton::clicked, this, [this, type = document.type] {
            if (m_dependencies.openLegalDocument)
                m_dependencies.openLegalDocument(this, type);
        });
        row->addWidget(link);
    }
    row->addStretch();
    return links;
}

ZazeText *AuthScreen::formHeading(const QString &key)
{
    TextStyle style;
    style.fontSize = 18;
    style.fontWeight = 800;
    style.color = DiscoveryColors::of(this).text();
    auto *heading = new ZazeText(QString(), style, this);
    heading->setObjectName(key);
    return heading;
}

ZazeText *AuthScreen::formNote(const QString &key)
{
    TextStyle style = AppTheme::forDarkMode(DiscoveryColors::isDark(this)).text.bodyMedium;
    style.color = DiscoveryColors::of(this).secondaryText();
    auto *note = new ZazeText(QString(), style, this);
    note->setObjectName(key);
    return note;
}

// Label and ring share one row between two stretches. showMainButtonBusy shows one of them at a
// time, so the ring takes the label's centred place.
AuthScreen::MainButton AuthScreen::mainButton(const QString &key, const QString &label, std::function<void()> onPressed)
{
    TextStyle style;
    style.color = QColor(Qt::white);
    style.fontSize = 16;
    style.fontWeight = 700;
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    auto *face = new ZazeText(label, style);
    row->addWidget(face);
    auto *ring = new BusyRing(Qt::white, 2);
    ring->hide();
    row->addWidget(ring);
    row->addStretch();
    auto *button = new GradientButton(std::move(onPressed), content, 58, this);
    button->setObjectName(key);
    return {button, face, ring};
}

void AuthScreen::showMainButtonBusy(const MainButton &button, std::function<void()> onPressed)
{
    // While busy the button gets an empty function. Every refresh must therefore pass the action
    // again, or the button would stay without one after unlocking.
    button.button->setOnPressed(m_busy ? std::function<void()>() : std::move(onPressed));
    button.face->setVisible(!m_busy);
    button.ring->setVisible(m_busy);
}

// `link` is an output: the caller gets the button back to enable or change it. `onPressed` must
// not be empty, as calling an empty std::function throws.
QWidget *AuthScreen::linkRow(const QString &question, const QString &linkLabel, const QString &key, QPushButton *&link,
    std::function<void()> onPressed)
{
    auto *holder = new QWidget(this);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addStretch();
    TextStyle style = AppTheme::forDarkMode(DiscoveryColors::isDark(this)).text.bodyMedium;
    style.color = DiscoveryColors::of(this).secondaryText();
    row->addWidget(new ZazeText(question, style), 0, Qt::AlignVCenter);
    link = new QPushButton;
    ScriptTexts::setText(link, linkLabel);
    link->setObjectName(key);
    setThemeRole(link, ThemeRole::TextButton);
    QFont bold = link->font();
    bold.setBold(true);
    link->setFont(bold);
    connect(link, &QPushButton::clicked, this, [onPressed = std::move(onPressed)] { onPressed(); });
    row->addWidget(link, 0, Qt::AlignVCenter);
    row->addStretch();
    return holder;
}

// Top to bottom: heading and note, method selector, WhatsApp slot, password section. Both slots
// stay empty until arrangeMethods fills them. m_selector must already exist, so buildSharedParts
// comes first.
AuthScreen::Form AuthScreen::buildMethodForm(const QString &keyPrefix)
{
    auto *form = new QWidget(this);
    form->setObjectName(keyPrefix + u"-form"_s);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    m_heading = formHeading(keyPrefix + u"-heading"_s);
    m_note = formNote(keyPrefix + u"-heading-note"_s);
    auto *headingBlock = new QVBoxLayout;
    headingBlock->setSpacing(4);
    headingBlock->addWidget(m_heading);
    headingBlock->addWidget(m_note);
    column->addLayout(headingBlock);
    column->addWidget(m_selector);
    m_whatsAppSlot = new QVBoxLayout;
    m_whatsAppSlot->setSpacing(14);
    column->addLayout(m_whatsAppSlot);

    // A widget rather than a bare layout, so that refreshForm can hide the social slot and all the
    // fields with one call.
    m_passwordSection = new QWidget(form);
    auto *fields = new QVBoxLayout(m_passwordSection);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(14);
    m_passwordSlot = new QVBoxLayout;
    m_passwordSlot->setSpacing(14);
    fields->addLayout(m_passwordSlot);
    column->addWidget(m_passwordSection);
    return {form, column, fields};
}

// Call this after adding the fields, as the button goes to the end of their column, and before the
// first refreshForm, which uses m_submit.
void AuthScreen::addSubmitButton(QVBoxLayout *fields, const QString &key, const QString &label)
{
    m_submit = mainButton(key, label, [this] { submitForm(); });
    fields->addWidget(m_submit.button);
}

void AuthScreen::endForm(const Form &form)
{
    form.column->addWidget(legalLinks());
    // Comes last, since watchTyping sees only the fields already in the form.
    watchTyping(form.widget);
}

void AuthScreen::refreshForm()
{
    arrangeMethods(m_whatsAppSlot, m_passwordSlot);
    // The same condition as whatsAppMode in arrangeMethods; if the two differed, both methods or
    // neither would show.
    m_passwordSection->setVisible(!(m_setup.whatsappEnabled && m_mode == SignInMode::WhatsApp));
    showMainButtonBusy(m_submit, [this] { submitForm(); });
}

void AuthScreen::submitForm()
{
    if (m_busy || !validate())
        return;
    // The lock is set and drawn before sendForm is called, because the task starts running at
    // once. The busy test above also keeps validate from running again during a request.
    m_busy = true;
    refresh();
    m_action.emplace(answer(m_users, sendForm(m_users)));
}

// `users` outlives the screen while the request is out.
QCoro::Task<> AuthScreen::answer(
    [[maybe_unused]] std::shared_ptr<UserService> users, QCoro::Task<std::optional<UserModel>> request)
{
    QPointer self = this;
    // Worked out before waiting, while m_kind can still be read.
    const SignInFailurePlace place = m_kind == AuthScreenKind::Registration ? SignInFailurePlace::RegistrationScreen
                                                                            : SignInFailurePlace::SignInScreen;
    // The outer optional says whether an answer came, the inner one whether it brought a user. An
    // account made without a session is an outer value holding nothing: it goes to onFormAnswered,
    // not to the failure path.
    std::optional<std::optional<UserModel>> outcome;
    std::optional<QString> failure;
    try {
        outcome = co_await std::move(request);
    } catch (const OperationCancelled &) {
        // the screen closed its service
    } catch (const std::exception &error) {
        failure = signInFailureText(error, place);
    }
    if (!self || !self->stillShown())
        co_return;
    if (outcome) {
        self->onFormAnswered(*outcome);
        co_return;
    }
    // A cancelled request leaves both outcome and failure empty: no message appears, but the page
    // still unlocks.
    if (failure)
        showErrorSnackBar(self, *failure);
    self->m_busy = false;
    self->refresh();
}

// Call once per page: it installs the page's own layout, and a widget can have only one. Going
// back closes with an invalid QVariant, meaning no result.
AuthScreenLayout *AuthScreen::wrapInLayout(
    QString title, QString subtitle, QWidget *form, char16_t backIcon, QWidget *badge, QList<QWidget *> chips)
{
    auto *layout = new AuthScreenLayout(
        {
            .title = std::move(title),
            .subtitle = std::move(subtitle),
            .form = form,
            .onBack = [this] { closeWith({}); },
            .backIcon = AuthIcons::glyph(backIcon),
            .badge = badge,
            .highlights = std::move(chips),
        },
        this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(layout);
    return layout;
}
