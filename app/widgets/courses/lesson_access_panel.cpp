/*
 * Builds every block of the locked-lesson panel once and then shows the ones that fit the model's
 * gate. The constructor creates all the children and applies the default model; each later
 * setModel() call rewrites texts, colours and visibility from the model alone. The panel decides
 * nothing itself: its buttons emit signals to check again, enrol with the typed password or sign
 * in, and the outcome comes back as a new model. The password is the one piece of state outside
 * the model, and it lasts until clearPassword().
 */
#include "app/widgets/courses/lesson_access_panel.h"

#include "app/controllers/courses/lesson_player_texts.h"
#include "app/theme/material_icons.h"
#include "app/utils/text/ecma_regex.h"
#include "app/widgets/courses/course_icons.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace LessonAccessPanelParts {

constexpr QRgb kPanelGreen = 0xFF1C9B63;
constexpr QRgb kPanelGrey = 0xFF7A8494;

// The label starts empty; the constructor fills in the fixed texts, and setModel() the ones that
// depend on the model.
QLabel *centred(QWidget *parent, const QString &name, qreal scale, bool grey)
{
    QLabel *label = ScriptTexts::label(parent, QString(), scale);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    if (grey)
        label->setStyleSheet(u"color: #7A8494;"_s);
    return label;
}

// The disabled colour is part of the style because setModel() disables the enrol button while a
// request runs; the paler green keeps it in place without looking pressable.
QPushButton *wideButton(QWidget *parent, const QString &name, const QString &text, char16_t icon)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    ScriptTexts::setText(button, text);
    button->setIcon(AuthIcons::glyphIcon(icon, Qt::white, 18));
    button->setMinimumHeight(44);
    button->setStyleSheet(u"QPushButton { background: #1C9B63; color: white; border: none; border-radius: 12px; "
                          u"padding: 8px 16px; font-weight: 600; } QPushButton:disabled { background: #7FC8A6; }"_s);
    return button;
}

// Pending leaves the switch and shares the final return, so a tone without a case of its own also
// ends up orange. chipIcon() is built the same way; a new tone needs a case in both, or its colour
// and glyph will not match.
QColor chipColor(lessonAccess::StatusChip::Tone tone)
{
    switch (tone) {
    case lessonAccess::StatusChip::Tone::Approved:
        return QColor(kPanelGreen);
    case lessonAccess::StatusChip::Tone::Rejected:
        return QColor(0xFFE53935);
    case lessonAccess::StatusChip::Tone::Pending:
        break;
    }
    return QColor(0xFFFB8C00);
}

char16_t chipIcon(lessonAccess::StatusChip::Tone tone)
{
    switch (tone) {
    case lessonAccess::StatusChip::Tone::Approved:
        return MaterialIcons::checkCircle;
    case lessonAccess::StatusChip::Tone::Rejected:
        return CourseIcons::cancel;
    case lessonAccess::StatusChip::Tone::Pending:
        break;
    }
    return CourseIcons::accessTime;
}

} // namespace LessonAccessPanelParts

using namespace LessonAccessPanelParts;

LessonAccessPanel::LessonAccessPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"lesson-access-panel"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *frame = new QWidget;
    frame->setObjectName(u"lesson-access-frame"_s);
    frame->setAttribute(Qt::WA_StyledBackground);
    // The selector is limited to the frame's name; without it the border and the rounded corners
    // would be drawn on the widgets inside as well.
    frame->setStyleSheet(u"#lesson-access-frame { background: palette(base); border: 1px solid "
                         u"rgba(47, 101, 75, 0.25); border-radius: 20px; }"_s);
    outer->addWidget(frame);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(2, 2, 2, 2);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"lesson-access-scroll"_s);
    // Lets the body follow the panel's width. With the horizontal bar switched off, long texts
    // have to wrap within that width, and only the height scrolls.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Clears the viewport and the body, so the frame's own background and rounded shape show
    // through.
    scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    frameLayout->addWidget(scroll);
    auto *body = new QWidget;
    scroll->setWidget(body);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);

    layout->addWidget(new MaterialIcon(CourseIcons::lock, 36, QColor(kPanelGrey), body), 0, Qt::AlignHCenter);
    m_message = centred(body, u"lesson-access-message"_s, 1.05, false);
    // The font is copied and only its weight changed, which keeps the size the label was given by
    // its scale.
    QFont semiBold = m_message->font();
    semiBold.setWeight(QFont::DemiBold);
    m_message->setFont(semiBold);
    layout->addWidget(m_message);
    layout->addSpacing(6);

    m_access = new QWidget(body);
    auto *accessLayout = new QVBoxLayout(m_access);
    accessLayout->setContentsMargins(0, 0, 0, 0);
    QLabel *accessNote = centred(m_access, u"lesson-access-granted"_s, 0.95, false);
    ScriptTexts::setText(accessNote, LessonPlayerTexts::hasAccessNote);
    accessLayout->addWidget(accessNote);
    auto *checkAgain = new QPushButton(m_access);
    checkAgain->setObjectName(u"lesson-access-check-again"_s);
    checkAgain->setFlat(true);
    checkAgain->setIcon(AuthIcons::glyphIcon(MaterialIcons::refresh, QColor(kPanelGreen), 18));
    checkAgain->setStyleSheet(u"QPushButton { color: #1C9B63; border: none; font-weight: 600; }"_s);
    ScriptTexts::setText(checkAgain, LessonPlayerTexts::checkAgain);
    // The signal is forwarded without touching the model, so the panel looks the same until the
    // next setModel().
    connect(checkAgain, &QPushButton::clicked, this, &LessonAccessPanel::checkAgainRequested);
    accessLayout->addWidget(checkAgain, 0, Qt::AlignHCenter);
    layout->addWidget(m_access);

    m_chip = new QWidget(body);
    m_chip->setObjectName(u"lesson-access-status"_s);
    m_chip->setAttribute(Qt::WA_StyledBackground);
    auto *chipLayout = new QHBoxLayout(m_chip);
    chipLayout->setContentsMargins(12, 6, 12, 6);
    chipLayout->setSpacing(6);
    // The glyph and the grey are only a start: setModel(), called at the end of the constructor,
    // gives the chip its tone.
    m_chipIcon = new MaterialIcon(CourseIcons::accessTime, 18, QColor(kPanelGrey), m_chip);
    chipLayout->addWidget(m_chipIcon);
    m_chipText = ScriptTexts::label(m_chip, QString());
    m_chipText->setObjectName(u"lesson-access-status-text"_s);
    // The chip is as wide as its content, so its text stays on one line instead of wrapping into a
    // narrow block.
    m_chipText->setWordWrap(false);
    chipLayout->addWidget(m_chipText);
    layout->addWidget(m_chip, 0, Qt::AlignHCenter);

    m_form = new QWidget(body);
    auto *formLayout = new QVBoxLayout(m_form);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(8);
    QLabel *passwordLabel = ScriptTexts::label(m_form, LessonPlayerTexts::enrollmentPassword, 0.9);
    formLayout->addWidget(passwordLabel);
    m_password = new QLineEdit(m_form);
    m_password->setObjectName(u"lesson-access-password"_s);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setStyleSheet(u"QLineEdit { lineedit-password-character: 8226; padding: 8px; border-radius: 10px; "
                              u"border: 1px solid rgba(122, 132, 148, 0.5); }"_s);
    m_password->addAction(AuthIcons::glyphIcon(CourseIcons::lock, QColor(kPanelGrey), 18), QLineEdit::LeadingPosition);
    ScriptTexts::setPlaceholder(m_password, LessonPlayerTexts::enrollmentPasswordHint);
    formLayout->addWidget(m_password);
    m_enroll = wideButton(m_form, u"lesson-access-enroll"_s, LessonPlayerTexts::enroll, CourseIcons::howToReg);
    // A layout placed on the button itself centres the ring over its face. The button's text and
    // icon are drawn beneath it, so setModel() has to clear them while the ring is shown.
    auto *enrollLayout = new QHBoxLayout(m_enroll);
    enrollLayout->setContentsMargins(0, 0, 0, 0);
    m_enrollRing = new BusyRing(Qt::white, 2, m_enroll);
    m_enrollRing->setObjectName(u"lesson-access-enrolling"_s);
    m_enrollRing->setFixedSize(18, 18);
    enrollLayout->addWidget(m_enrollRing, 0, Qt::AlignCenter);
    // The field is read at the moment of the click and sent as typed, untrimmed and possibly
    // empty; judging it is left to the receiver.
    connect(m_enroll, &QPushButton::clicked, this, [this] { emit enrollRequested(m_password->text()); });
    formLayout->addWidget(m_enroll);
    // A child of the form, so hiding the form hides this note too, whatever its own visibility
    // says.
    m_approval = centred(m_form, u"lesson-access-approval"_s, 0.8, true);
    ScriptTexts::setText(m_approval, LessonPlayerTexts::approvalNeeded);
    formLayout->addWidget(m_approval);
    layout->addWidget(m_form);

    m_closed = centred(body, u"lesson-access-closed"_s, 0.9, true);
    layout->addWidget(m_closed);

    m_window = new QWidget(body);
    m_window->setObjectName(u"lesson-access-window"_s);
    auto *windowLayout = new QHBoxLayout(m_window);
    windowLayout->setContentsMargins(0, 4, 0, 0);
    windowLayout->setSpacing(4);
    // This stretch and the one after the text share the spare width equally, which centres the
    // clock and its line as a pair.
    windowLayout->addStretch();
    windowLayout->addWidget(new MaterialIcon(CourseIcons::accessTime, 14, QColor(kPanelGrey), m_window));
    m_windowText = ScriptTexts::label(m_window, QString(), 0.75);
    m_windowText->setObjectName(u"lesson-access-window-text"_s);
    m_windowText->setWordWrap(false);
    m_windowText->setStyleSheet(u"color: #7A8494;"_s);
    windowLayout->addWidget(m_windowText);
    windowLayout->addStretch();
    layout->addWidget(m_window);

    m_guest = new QWidget(body);
    auto *guestLayout = new QVBoxLayout(m_guest);
    guestLayout->setContentsMargins(0, 0, 0, 0);
    QLabel *guestNote = centred(m_guest, u"lesson-access-guest"_s, 0.9, true);
    ScriptTexts::setText(guestNote, LessonPlayerTexts::signInToEnroll);
    guestLayout->addWidget(guestNote);
    QPushButton *signIn = wideButton(m_guest, u"lesson-access-sign-in"_s, LessonPlayerTexts::signIn, MaterialIcons::login);
    connect(signIn, &QPushButton::clicked, this, &LessonAccessPanel::signInRequested);
    guestLayout->addWidget(signIn);
    layout->addWidget(m_guest);
    layout->addStretch();

    // Must stay last: setModel() touches nearly every member created above. Applying the default
    // model here means that no conflicting blocks are visible before the owner sends a real one.
    setModel(m_model);
}

// Sets everything again on each call, so it does not matter which model came before. Each gated
// block is compared with the same gate, and so at most one of access, chip, form, closed and guest
// is shown; the message stays in every case.
void LessonAccessPanel::setModel(const LessonAccessPanelModel &model)
{
    m_model = model;
    using lessonAccess::GateCase;
    ScriptTexts::setText(m_message, model.message);
    m_access->setVisible(model.gate == GateCase::HasAccess);
    m_chip->setVisible(model.gate == GateCase::Enrolled);
    const QColor tone = chipColor(model.chip.tone);
    m_chipIcon->setColor(tone);
    // While the tone keeps its glyph, the recolouring above is enough and the widget is kept.
    if (m_chipIcon->icon() != chipIcon(model.chip.tone)) {
        // A glyph is fixed at construction; swap in the tone's.
        auto *icon = new MaterialIcon(chipIcon(model.chip.tone), 18, tone, m_chip);
        // replaceWidget() hands back the old layout item, which the caller has to delete, and
        // leaves the old widget alive, so each needs its own delete. The member is pointed at the
        // new icon straight after, since the next call uses it.
        delete m_chip->layout()->replaceWidget(m_chipIcon, icon);
        delete m_chipIcon;
        m_chipIcon = icon;
    }
    ScriptTexts::setText(m_chipText, model.chip.text);
    m_chipText->setStyleSheet(u"color: %1; font-weight: 600;"_s.arg(tone.name()));
    // Each arg() fills both places of its number, so three values serve the fill and the border.
    // For the approved tone the fill becomes rgba(28, 155, 99, 0.1), with the same colour at 0.4
    // around it.
    m_chip->setStyleSheet(u"#lesson-access-status { background: rgba(%1, %2, %3, 0.1); border: 1px solid "
                          u"rgba(%1, %2, %3, 0.4); border-radius: 16px; }"_s.arg(tone.red())
                              .arg(tone.green())
                              .arg(tone.blue()));
    m_form->setVisible(model.gate == GateCase::Form);
    // While a request runs the button is disabled, so a second click cannot emit the signal again,
    // and the ring replaces its text and icon. The same lines restore them when isEnrolling is
    // false again, so a failed request needs only a new model.
    m_enroll->setEnabled(!model.isEnrolling);
    m_enrollRing->setVisible(model.isEnrolling);
    ScriptTexts::setText(m_enroll, model.isEnrolling ? QString() : LessonPlayerTexts::enroll);
    m_enroll->setIcon(model.isEnrolling ? QIcon() : AuthIcons::glyphIcon(CourseIcons::howToReg, Qt::white, 18));
    // Follows the model whatever the gate, but is seen only together with the form that contains
    // it.
    m_approval->setVisible(model.requireApproval);
    m_closed->setVisible(model.gate == GateCase::Closed);
    ScriptTexts::setText(m_closed, model.closedText);
    // The window line matters only to someone who is not enrolled yet, so it needs both a fitting
    // gate and a line; a form without a window shows no clock.
    const bool showsWindow = (model.gate == GateCase::Form || model.gate == GateCase::Closed) && model.windowLine;
    m_window->setVisible(showsWindow);
    // Each date is isolated left to right, so a right-to-left line keeps its digits in order.
    QString window = model.windowLine.value_or(QString());
    // The expression is static, so it is built on the first call and reused. It matches one or
    // more digits, then two, then two, joined by hyphens, and with the g flag a line with two
    // dates gets two isolated pairs. U+2066 opens a left-to-right isolate and U+2069 closes it.
    static const EcmaRegex date(u"(\\d+-\\d{2}-\\d{2})", u"g");
    window = date.replaceAll(window, u"\u2066$1\u2069");
    ScriptTexts::setText(m_windowText, window);
    m_guest->setVisible(model.gate == GateCase::Guest);
    // Comes after every text has been set, so the refresh covers the new ones.
    ScriptTexts::refresh(this);
}

QString LessonAccessPanel::password() const
{
    return m_password->text();
}

// setModel() leaves the field alone, so a typed password survives a failed attempt until the owner
// calls this.
void LessonAccessPanel::clearPassword()
{
    m_password->clear();
}
