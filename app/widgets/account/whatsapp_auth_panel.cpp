/*
 * Drives a two-step form from four pieces of state: m_challenge, m_error, m_busy and m_cooldown.
 * Whether m_challenge holds a value decides which step shows, and refresh() derives the widgets'
 * look from that state, so code that changes it ends by calling refresh(). sendCode() and
 * verifyCode() check the input, mark the panel busy and start a coroutine kept in m_request. The
 * coroutine awaits the user service, then stores a challenge or an error, or hands the user to the
 * host. One busy flag serves both steps, so a single request runs at a time.
 */
#include "app/widgets/account/whatsapp_auth_panel.h"

#include "app/config/installed_sanitizers.h"
#include "app/services/account/sign_in_failure_text.h"
#include "app/services/account/user_service.h"
#include "app/theme/app_theme.h"
#include "app/theme/discovery_colors.h"
#include "app/theme/theme_role.h"
#include "app/utils/account/whatsapp_phone.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/operation_cancelled.h"
#include "app/widgets/account/whatsapp_auth_texts.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/kit/gradient_button.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/zaze_text/zaze_text.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QColor kWhatsAppDeep = QColor::fromRgba(0xFF128C7E);
const QColor kWhatsAppGreen = QColor::fromRgba(0xFF25D366);
const QColor kErrorRed = QColor::fromRgba(0xFFD32F2F);
constexpr int kIconSize = 20;

enum class PanelIcon { WhatsApp, Check, Error, Lock, Person, Refresh };

// The panel's small icons, drawn so they need no icon font.
QIcon panelIcon(PanelIcon kind, QColor color = kWhatsAppGreen)
{
    // The pixmap is 40 by 40 device pixels with a ratio of 2, so the coordinates below are on a 20
    // by 20 grid and stay sharp on dense screens.
    QPixmap pixmap(kIconSize * 2, kIconSize * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(2, 2, kIconSize - 4, kIconSize - 4);
    QPen line(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (kind) {
    case PanelIcon::WhatsApp: {
        QPainterPath bubble;
        bubble.addEllipse(box);
        bubble.moveTo(box.left() + 1, box.bottom() + 1);
        bubble.lineTo(box.left() + 3, box.bottom() - 5);
        bubble.lineTo(box.left() + 6, box.bottom() - 2);
        bubble.closeSubpath();
        painter.fillPath(bubble.simplified(), color);
        // The arc is white on a coloured bubble, but a white bubble, as on the send button, needs
        // the deep green or the arc would vanish.
        line.setColor(color == QColor(Qt::white) ? kWhatsAppDeep : QColor(Qt::white));
        painter.setPen(line);
        // Qt measures arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // Starting at 200 and sweeping 160 therefore draws along the lower half, ending at 360.
        painter.drawArc(box.adjusted(4.5, 4.5, -4.5, -4.5), 200 * 16, 160 * 16);
        break;
    }
    case PanelIcon::Check:
    case PanelIcon::Error:
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(box);
        painter.setPen(line);
        if (kind == PanelIcon::Check) {
            painter.drawPolyline(QPolygonF({{6.5, 10.5}, {9, 13}, {13.5, 7.5}}));
        } else {
            painter.drawLine(QPointF(10, 6), QPointF(10, 11));
            // The pen's round cap turns this point into the dot of the exclamation mark.
            painter.drawPoint(QPointF(10, 14));
        }
        break;
    case PanelIcon::Lock:
    case PanelIcon::Person:
    case PanelIcon::Refresh:
        line.setColor(color);
        painter.setPen(line);
        if (kind == PanelIcon::Lock) {
            painter.drawRoundedRect(QRectF(4.5, 9, 11, 8), 2, 2);
            painter.drawArc(QRectF(6.5, 3.5, 7, 9), 0, 180 * 16);
        } else if (kind == PanelIcon::Person) {
            painter.drawEllipse(QRectF(7, 3.5, 6, 6));
            painter.drawArc(QRectF(4, 11, 12, 10), 0, 180 * 16);
        } else {
            // The arc runs from 60 to 350 degrees, leaving a 70 degree gap at the upper right,
            // where the polyline adds the arrow head.
            painter.drawArc(box.adjusted(1.5, 1.5, -1.5, -1.5), 60 * 16, 290 * 16);
            painter.drawPolyline(QPolygonF({{13.5, 3}, {14.5, 6.5}, {11, 7}}));
        }
        break;
    }
    return QIcon(pixmap);
}

QLabel *iconLabel(const QIcon &icon)
{
    auto *label = new QLabel;
    label->setPixmap(icon.pixmap(kIconSize, kIconSize));
    label->setFixedSize(kIconSize, kIconSize);
    return label;
}

// A gradient button's content: its face (an icon and the label, white and bold) or, while busy, the ring alone.
struct ButtonContent {
    QWidget *widget;
    QWidget *face;
};

// Restyles the given label and puts the face and the ring side by side between two stretches, so
// whichever one is showing sits in the centre. The ring starts hidden; later refresh() shows
// exactly one of the two according to m_busy. The caller keeps the face pointer for that switch
// and gives the outer widget to the button.
ButtonContent buttonContent(ZazeText *label, QWidget *busyRing, std::optional<QIcon> icon)
{
    TextStyle style;
    style.color = QColor(Qt::white);
    style.fontSize = 16;
    style.fontWeight = 700;
    label->setBaseStyle(style);
    auto *face = new QWidget;
    auto *faceRow = new QHBoxLayout(face);
    faceRow->setContentsMargins(0, 0, 0, 0);
    faceRow->setSpacing(10);
    if (icon)
        faceRow->addWidget(iconLabel(*icon), 0, Qt::AlignVCenter);
    faceRow->addWidget(label, 0, Qt::AlignVCenter);
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    row->addWidget(face);
    row->addWidget(busyRing);
    row->addStretch();
    busyRing->hide();
    return {content, face};
}

GradientButton *whatsAppButton(const QString &name, QWidget *content, std::function<void()> onPressed)
{
    auto *button = new GradientButton(std::move(onPressed), content, 56);
    button->setObjectName(name);
    button->setGradient(RelativeLinearGradient::horizontal(kWhatsAppDeep, kWhatsAppGreen));
    return button;
}

// The style arrives by value, so changing its colour leaves the theme's shared text style as it
// was.
ZazeText *styledText(const QString &text, TextStyle style, const QColor &color)
{
    style.color = color;
    return new ZazeText(text, style);
}

// The style sheet selects by object name because QLabel is itself a QFrame: a plain QFrame rule
// would also draw the border and fill on the labels inside the box. The name must therefore be
// usable as a style sheet id. Colours keep their alpha for the translucent dark fills.
QFrame *roundedBox(const QString &name, const QColor &fill, const QColor &border)
{
    auto *box = new QFrame;
    box->setObjectName(name);
    box->setStyleSheet(u"QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }"_s.arg(
        name, fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    return box;
}

} // namespace

WhatsAppAuthPanel::WhatsAppAuthPanel(UserService &userService, Clock &clock, OnAuthenticated onAuthenticated,
    OnBusyChanged onBusyChanged, QWidget *parent)
    : QWidget(parent)
    , m_userService(userService)
    , m_clock(clock)
    , m_onAuthenticated(std::move(onAuthenticated))
    , m_onBusyChanged(std::move(onBusyChanged))
{
    setObjectName(u"whatsapp-auth-panel"_s);
    const bool dark = DiscoveryColors::isDark(this);
    const AppTheme &theme = AppTheme::forDarkMode(dark);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The box and the gap under it come and go together.
    m_errorBox = new QWidget;
    auto *errorHolder = new QVBoxLayout(m_errorBox);
    errorHolder->setContentsMargins(0, 0, 0, 12);
    QFrame *box = roundedBox(u"whatsapp-error-box"_s,
        dark ? QColor::fromRgba(0x33D32F2F) : QColor::fromRgba(0xFFFDECEC), QColor::fromRgba(0x66D32F2F));
    errorHolder->addWidget(box);
    auto *errorRow = new QHBoxLayout(box);
    errorRow->setContentsMargins(12, 10, 12, 10);
    errorRow->setSpacing(10);
    errorRow->addWidget(iconLabel(panelIcon(PanelIcon::Error, kErrorRed)), 0, Qt::AlignTop);
    m_errorLabel = styledText({}, theme.text.bodyMedium, dark ? QColor::fromRgba(0xFFFFB4AB) : kErrorRed.darker(130));
    m_errorLabel->setObjectName(u"whatsapp-error-text"_s);
    errorRow->addWidget(m_errorLabel, 1);
    column->addWidget(m_errorBox);

    buildPhoneStep();
    buildCodeStep();
    column->addWidget(m_phoneStep);
    column->addWidget(m_codeStep);
    // This has to come last. refresh() touches widgets from both steps, and it calls setVisible()
    // on the error box and step widgets, which would open as separate windows if they had not yet
    // been given a parent by the column layout.
    refresh();
}

// A request may still be waiting when the panel goes, which is why both coroutines watch the panel
// through a QPointer instead of relying on this.
WhatsAppAuthPanel::~WhatsAppAuthPanel() = default;

void WhatsAppAuthPanel::buildPhoneStep()
{
    const bool dark = DiscoveryColors::isDark(this);
    const DiscoveryColors colors(dark);
    const AppTheme &theme = AppTheme::forDarkMode(dark);
    m_phoneStep = new QWidget;
    auto *layout = new QVBoxLayout(m_phoneStep);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(styledText(WhatsAppAuthTexts::phoneLabel, theme.text.labelLarge, colors.secondaryText()));
    m_phoneField = new QLineEdit;
    m_phoneField->setObjectName(u"whatsapp-phone-field"_s);
    m_phoneField->setPlaceholderText(ZazeTextTransformer::transform(this, WhatsAppAuthTexts::phoneHint));
    m_phoneField->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_phoneField->setMinimumHeight(48);
    m_phoneField->addAction(panelIcon(PanelIcon::WhatsApp), QLineEdit::LeadingPosition);
    // Works as a live sign that the number was understood: refresh() shows it only while the typed
    // text normalizes to a phone number.
    m_recognisedIcon = m_phoneField->addAction(panelIcon(PanelIcon::Check), QLineEdit::TrailingPosition);
    // textEdited fires only for the reader's own typing, so a number filled in by takeChallenge()
    // does not count as a correction. textChanged fires for both, which keeps the helper line and
    // the tick in step with the field either way.
    connect(m_phoneField, &QLineEdit::textEdited, this, [this] { clearError(); });
    connect(m_phoneField, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(m_phoneField, &QLineEdit::returnPressed, this, [this] { sendCode(); });
    layout->addWidget(m_phoneField);
    m_phoneHelper = new QLabel;
    m_phoneHelper->setObjectName(u"whatsapp-phone-helper"_s);
    m_phoneHelper->setWordWrap(true);
    layout->addWidget(m_phoneHelper);
    layout->addSpacing(8);

    auto *label = new ZazeText(WhatsAppAuthTexts::sendCode);
    m_sendProgress = new BusyRing(Qt::white, 2.4);
    const ButtonContent send = buttonContent(label, m_sendProgress, panelIcon(PanelIcon::WhatsApp, Qt::white));
    m_sendFace = send.face;
    m_sendButton = whatsAppButton(u"whatsapp-send-code-button"_s, send.widget, [this] { sendCode(); });
    layout->addWidget(m_sendButton);
}

void WhatsAppAuthPanel::buildCodeStep()
{
    const bool dark = DiscoveryColors::isDark(this);
    const DiscoveryColors colors(dark);
    const AppTheme &theme = AppTheme::forDarkMode(dark);
    m_codeStep = new QWidget;
    auto *layout = new QVBoxLayout(m_codeStep);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    QFrame *numberBox = roundedBox(u"whatsapp-challenge-box"_s,
        dark ? QColor::fromRgba(0x3325D366) : QColor::fromRgba(0xFFE8F8EE), QColor::fromRgba(0x6625D366));
    auto *boxColumn = new QVBoxLayout(numberBox);
    boxColumn->setContentsMargins(12, 8, 8, 10);
    auto *numberRow = new QHBoxLayout;
    numberRow->setSpacing(10);
    numberRow->addWidget(iconLabel(panelIcon(PanelIcon::WhatsApp)), 0, Qt::AlignVCenter);
    TextStyle bold = theme.text.titleMedium;
    bold.fontWeight = QFont::Bold;
    m_challengePhone = styledText({}, bold, colors.text());
    m_challengePhone->setObjectName(u"whatsapp-challenge-phone"_s);
    m_challengePhone->setPreferredDirection(Qt::LeftToRight); // a number reads left to right in either script
    numberRow->addWidget(m_challengePhone, 1, Qt::AlignVCenter);
    m_changeButton = new QPushButton(ZazeTextTransformer::transform(this, WhatsAppAuthTexts::changePhone));
    m_changeButton->setObjectName(u"whatsapp-change-phone-button"_s);
    setThemeRole(m_changeButton, ThemeRole::TextButton);
    connect(m_changeButton, &QPushButton::clicked, this, [this] { resetStep(); });
    numberRow->addWidget(m_changeButton, 0, Qt::AlignVCenter);
    boxColumn->addLayout(numberRow);
    m_challengeNote = styledText({}, theme.text.bodySmall, colors.secondaryText());
    m_challengeNote->setObjectName(u"whatsapp-challenge-note"_s);
    boxColumn->addWidget(m_challengeNote);
    layout->addWidget(numberBox);
    layout->addSpacing(8);

    layout->addWidget(styledText(WhatsAppAuthTexts::codeLabel, theme.text.labelLarge, colors.secondaryText()));
    m_codeField = new QLineEdit;
    m_codeField->setObjectName(u"whatsapp-otp-field"_s);
    m_codeField->setPlaceholderText(WhatsAppAuthTexts::codeHint);
    m_codeField->setMaxLength(6);
    // The validator has to accept partial input, from nothing up to six digits, or typing could
    // not begin. The full length is checked in verifyCode().
    m_codeField->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,6}"_s), m_codeField));
    m_codeField->setInputMethodHints(Qt::ImhDigitsOnly);
    m_codeField->setMinimumHeight(52);
    QFont codeFont = m_codeField->font();
    codeFont.setPointSizeF(codeFont.pointSizeF() * 1.5);
    codeFont.setBold(true);
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    m_codeField->setFont(codeFont);
    m_codeField->addAction(panelIcon(PanelIcon::Lock, colors.secondaryText()), QLineEdit::LeadingPosition);
    connect(m_codeField, &QLineEdit::textEdited, this, [this] { clearError(); });
    // Enter submits only when the code is all that is needed. For a new account it moves on to the
    // name field, whose own Enter then submits.
    connect(m_codeField, &QLineEdit::returnPressed, this, [this] {
        if (m_challenge && m_challenge->accountExists)
            verifyCode();
        else if (m_nameField->isVisible())
            m_nameField->setFocus();
    });
    layout->addWidget(m_codeField);

    // The caption, the field and the margin above them share one widget, so refresh() can remove
    // the whole block for an existing account without leaving a gap.
    m_nameBlock = new QWidget;
    auto *nameColumn = new QVBoxLayout(m_nameBlock);
    nameColumn->setContentsMargins(0, 8, 0, 0);
    nameColumn->setSpacing(8);
    nameColumn->addWidget(styledText(WhatsAppAuthTexts::nameLabel, theme.text.labelLarge, colors.secondaryText()));
    m_nameField = new QLineEdit;
    m_nameField->setObjectName(u"whatsapp-name-field"_s);
    m_nameField->setPlaceholderText(ZazeTextTransformer::transform(this, WhatsAppAuthTexts::nameHint));
    m_nameField->setMinimumHeight(48);
    m_nameField->addAction(panelIcon(PanelIcon::Person, colors.secondaryText()), QLineEdit::LeadingPosition);
    connect(m_nameField, &QLineEdit::textEdited, this, [this] { clearError(); });
    connect(m_nameField, &QLineEdit::returnPressed, this, [this] { verifyCode(); });
    nameColumn->addWidget(m_nameField);
    layout->addWidget(m_nameBlock);
    layout->addSpacing(8);

    // Left empty here because the wording depends on whether the account exists; refresh() fills
    // it once there is a challenge. The resend button's text is also set there, as it follows the
    // countdown.
    m_verifyLabel = new ZazeText;
    m_verifyProgress = new BusyRing(Qt::white, 2.4);
    const ButtonContent verify = buttonContent(m_verifyLabel, m_verifyProgress, std::nullopt);
    m_verifyFace = verify.face;
    m_verifyButton = whatsAppButton(u"whatsapp-verify-button"_s, verify.widget, [this] { verifyCode(); });
    layout->addWidget(m_verifyButton);
    m_resendButton = new QPushButton;
    m_resendButton->setObjectName(u"whatsapp-resend-button"_s);
    m_resendButton->setIcon(panelIcon(PanelIcon::Refresh, kWhatsAppDeep));
    setThemeRole(m_resendButton, ThemeRole::TextButton);
    // Resending goes through the same path as the first request and reads the now hidden phone
    // field, which takeChallenge() has filled with the challenge's number.
    connect(m_resendButton, &QPushButton::clicked, this, [this] { sendCode(); });
    layout->addWidget(m_resendButton, 0, Qt::AlignHCenter);
}

void WhatsAppAuthPanel::refresh()
{
    // An empty error string counts as no error here, so the box and the gap beneath it stay
    // hidden.
    const bool hasError = m_error && !m_error->isEmpty();
    m_errorBox->setVisible(hasError);
    m_errorLabel->setText(hasError ? sanitizePotentialUserVisibleText(*m_error) : QString());

    m_phoneStep->setVisible(!m_challenge);
    m_codeStep->setVisible(m_challenge.has_value());

    // Parsed afresh on each refresh, so the tick, helper text and colour follow the field as it is
    // typed in. With no recognised number the helper falls back to its hint on how to write one.
    const std::optional<QString> phone = normalizeWhatsAppPhone(m_phoneField->text().trimmed());
    m_recognisedIcon->setVisible(phone.has_value());
    m_phoneHelper->setText(ZazeTextTransformer::transform(this,
        phone ? WhatsAppAuthTexts::phoneRecognised(formatWhatsAppPhoneDisplay(*phone))
              : WhatsAppAuthTexts::phoneHelper));
    const QColor helperColor = phone ? kWhatsAppDeep : DiscoveryColors::of(this).secondaryText();
    m_phoneHelper->setStyleSheet(
        u"color: %1; font-weight: %2;"_s.arg(helperColor.name(QColor::HexArgb), phone ? u"600"_s : u"400"_s));
    m_phoneField->setEnabled(!m_busy);
    // While busy the button gets an empty handler in place of sendCode(). sendCode() also checks
    // m_busy itself, because Enter in the field reaches it without the button.
    m_sendButton->setOnPressed(m_busy ? std::function<void()>() : [this] { sendCode(); });
    m_sendProgress->setVisible(m_busy);
    m_sendFace->setVisible(!m_busy);

    // Without a challenge these texts keep their last values, which does no harm as the code step
    // is hidden then.
    if (m_challenge) {
        const bool exists = m_challenge->accountExists;
        m_challengePhone->setText(formatWhatsAppPhoneDisplay(m_challenge->phoneNumber));
        m_challengeNote->setText(exists ? WhatsAppAuthTexts::accountFound : WhatsAppAuthTexts::newAccount);
        m_nameBlock->setVisible(!exists);
        m_verifyLabel->setText(exists ? WhatsAppAuthTexts::verifyExisting : WhatsAppAuthTexts::verifyNew);
    }
    m_changeButton->setEnabled(!m_busy);
    m_codeField->setEnabled(!m_busy);
    m_nameField->setEnabled(!m_busy);
    m_verifyButton->setOnPressed(m_busy ? std::function<void()>() : [this] { verifyCode(); });
    m_verifyProgress->setVisible(m_busy);
    m_verifyFace->setVisible(!m_busy);
    // A cooldown of 30 shows the countdown text with 30 in it, while 0 or a negative value shows
    // the plain resend text. The button's enabled state below is what makes the reader wait.
    m_resendButton->setText(ZazeTextTransformer::transform(
        this, m_cooldown < 1 ? WhatsAppAuthTexts::resend : WhatsAppAuthTexts::resendIn(m_cooldown)));
    m_resendButton->setEnabled(!m_busy && m_cooldown <= 0);
}

// Runs on each edit, so it returns early when there is nothing to clear and spares a full refresh.
void WhatsAppAuthPanel::clearError()
{
    if (!m_error)
        return;
    m_error.reset();
    refresh();
}

void WhatsAppAuthPanel::setErrorText(std::optional<QString> error)
{
    m_error = std::move(error);
    refresh();
}

void WhatsAppAuthPanel::showChallenge(WhatsAppOtpChallengeInfo challenge)
{
    takeChallenge(std::move(challenge));
}

void WhatsAppAuthPanel::sendCode()
{
    if (m_busy)
        return;
    const std::optional<QString> phone = normalizeWhatsAppPhone(m_phoneField->text().trimmed());
    if (!phone) {
        setErrorText(WhatsAppAuthTexts::phoneInvalid);
        return;
    }
    // The old error goes before the request starts; setBusy() then refreshes, so it vanishes as
    // the ring appears.
    m_error.reset();
    setBusy(true);
    // Storing the new task replaces the previous one. The busy check above means that one is no
    // longer waiting on the service.
    m_request.emplace(sendCodeNow(*phone));
}

// The phone is taken by value because the coroutine outlives the call that started it, and a
// reference to the caller's local would dangle after the first suspension. Three outcomes are
// possible: a challenge, a failure text, or neither when the operation was cancelled, in which
// case only the busy state ends.
QCoro::Task<> WhatsAppAuthPanel::sendCodeNow(QString phone)
{
    QPointer self = this;
    // Reported as ended even when the panel has gone meanwhile: the host unlocks its controls.
    const OnBusyChanged onBusyChanged = m_onBusyChanged;
    std::optional<WhatsAppOtpChallengeInfo> challenge;
    std::optional<QString> failure;
    try {
        QCoro::Task<WhatsAppOtpChallengeInfo> requesting = m_userService.requestWhatsAppCode(phone);
        challenge = co_await std::move(requesting);
    } catch (const OperationCancelled &) {
        // the host closed its service; nothing to show
    } catch (const std::exception &error) {
        failure = signInFailureText(error, SignInFailurePlace::WhatsAppPanel);
    }
    // With the panel gone no member may be touched, so the local copy of the callback is used and
    // the coroutine ends here.
    if (!self) {
        if (onBusyChanged)
            onBusyChanged(false);
        co_return;
    }
    if (challenge) {
        // The challenge is in place before setBusy(false), so by the time the host hears that the
        // request ended, challenge() already returns it.
        takeChallenge(std::move(*challenge));
        showSuccessSnackBar(this, WhatsAppAuthTexts::codeSent);
    } else if (failure) {
        setErrorText(*failure);
        showErrorSnackBar(this, *failure);
    }
    setBusy(false);
}

void WhatsAppAuthPanel::takeChallenge(WhatsAppOtpChallengeInfo challenge)
{
    // Read before the move on the next line, after which the parameter's contents can no longer be
    // relied on.
    const int retryAfter = challenge.retryAfterSeconds;
    m_challenge = std::move(challenge);
    // Writing the number back in display form also decides where a resend goes, since sendCode()
    // normalizes this field again. The display format must therefore remain one that
    // normalizeWhatsAppPhone() accepts.
    m_phoneField->setText(formatWhatsAppPhoneDisplay(m_challenge->phoneNumber));
    m_codeField->clear();
    m_error.reset();
    startCooldown(retryAfter);
    refresh();
}

void WhatsAppAuthPanel::verifyCode()
{
    if (m_busy || !m_challenge)
        return;
    // The field's validator lets shorter codes through, so "12345" gets this far and is refused
    // here, before any request is made.
    static const QRegularExpression sixDigits(u"^[0-9]{6}$"_s);
    const QString code = m_codeField->text().trimmed();
    if (!sixDigits.match(code).hasMatch()) {
        setErrorText(WhatsAppAuthTexts::codeInvalid);
        return;
    }
    const QString name = m_nameField->text().trimmed();
    const bool exists = m_challenge->accountExists;
    // Length is counted after trimming, so a single letter with spaces around it is still too
    // short. An existing account skips the check, as its name block is hidden.
    if (!exists && name.size() < 2) {
        setErrorText(WhatsAppAuthTexts::nameTooShort);
        return;
    }
    m_error.reset();
    setBusy(true);
    // The name field can hold text left over from an earlier number, because resetStep() does not
    // clear it. For an existing account that text is dropped and nullopt is passed.
    m_request.emplace(verifyCodeNow(*m_challenge, code, exists ? std::nullopt : std::optional<QString>(name)));
}

// Takes its own copy of the challenge, so replacing or clearing m_challenge during the wait cannot
// alter the id and phone number belonging to this code.
QCoro::Task<> WhatsAppAuthPanel::verifyCodeNow(
    WhatsAppOtpChallengeInfo challenge, QString code, std::optional<QString> name)
{
    QPointer self = this;
    const OnBusyChanged onBusyChanged = m_onBusyChanged;
    std::optional<UserModel> user;
    std::optional<QString> failure;
    try {
        QCoro::Task<UserModel> verifying
            = m_userService.verifyWhatsAppCode(challenge.challengeId, code, std::move(name), challenge.phoneNumber);
        user = co_await std::move(verifying);
    } catch (const OperationCancelled &) {
        // the host closed its service; nothing to show
    } catch (const std::exception &error) {
        failure = signInFailureText(error, SignInFailurePlace::WhatsAppPanel);
    }
    if (!self) {
        if (onBusyChanged)
            onBusyChanged(false);
        co_return;
    }
    if (failure) {
        setErrorText(*failure);
        showErrorSnackBar(this, *failure);
    }
    // Busy ends before the user is handed over, so the host's controls are already unlocked when
    // m_onAuthenticated runs. After a failure or a cancellation there is no user, and the code
    // step stays open for another try.
    setBusy(false);
    if (user && self && m_onAuthenticated)
        m_onAuthenticated(*user);
}

// Returns to the phone step but leaves the typed number in its field, so the reader can correct it
// rather than start over. The countdown belongs to the dropped challenge and is stopped with it.
void WhatsAppAuthPanel::resetStep()
{
    m_cooldownTimer.cancel();
    m_challenge.reset();
    m_cooldown = 0;
    m_codeField->clear();
    m_error.reset();
    refresh();
}

void WhatsAppAuthPanel::startCooldown(int seconds)
{
    // An earlier countdown is stopped first; otherwise two timers would both lower m_cooldown and
    // it would run at double speed.
    m_cooldownTimer.cancel();
    m_cooldown = seconds;
    // With no wait asked for, no timer starts and resending is possible at once. A value of 3
    // instead ticks through 2 and 1 to 0, where the timer is cancelled and the refresh enables the
    // button.
    if (m_cooldown <= 0)
        return;
    m_cooldownTimer = m_clock.periodic(1s, [this] {
        // The timer dies with the panel, so a tick always finds it.
        --m_cooldown;
        if (m_cooldown <= 0) {
            m_cooldown = 0;
            m_cooldownTimer.cancel();
        }
        refresh();
    });
}

void WhatsAppAuthPanel::setBusy(bool busy)
{
    // Repeated calls with the same value stop here, so the host hears only real changes.
    if (m_busy == busy)
        return;
    // Set before the callback, so a host that asks isBusy() from inside it gets the new value.
    m_busy = busy;
    if (m_onBusyChanged)
        m_onBusyChanged(busy);
    refresh();
}
