/*
 * Joins two checkable buttons into one switch and reports the user's choice. A click goes through
 * choose, which calls setMode to update the stored mode and both buttons, then runs the callback.
 * Calling setMode directly changes the selection without the callback, so an owner can set the
 * mode from code without hearing its own change back.
 */
#include "app/widgets/account/auth_method_selector.h"

#include "app/theme/app_colors.h"
#include "app/theme/discovery_colors.h"
#include "app/widgets/account/auth_texts.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QHBoxLayout>
#include <QPushButton>

using namespace Qt::StringLiterals;

AuthMethodSelector::AuthMethodSelector(
    const QString &key, const QString &passwordLabel, char16_t passwordIcon, OnChosen onChosen, QWidget *parent)
    : QWidget(parent)
    , m_onChosen(std::move(onChosen))
{
    setObjectName(key);
    const DiscoveryColors colors = DiscoveryColors::of(parent);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // With no spacing in the row, rounding only the outer corners makes the two buttons read as
    // one control.
    auto makePart = [&](const QString &name, const QString &label, const QIcon &icon, bool first) {
        auto *part = new QPushButton(icon, QString());
        ScriptTexts::setText(part, label);
        part->setObjectName(key + u'-' + name);
        part->setCheckable(true);
        part->setMinimumHeight(44);
        const QString corners = first ? u"border-top-left-radius: 14px; border-bottom-left-radius: 14px;"_s
                                      : u"border-top-right-radius: 14px; border-bottom-right-radius: 14px;"_s;
        // HexArgb keeps the alpha of the colours, which the translucent checked background needs.
        part->setStyleSheet(
            u"QPushButton { border: 1px solid %1; %2 padding: 8px 12px; color: %3; "
            u"background: transparent; font-weight: 600; }"
            u"QPushButton:checked { background: %4; }"_s.arg(colors.panelBorder().name(QColor::HexArgb), corners,
                colors.text().name(QColor::HexArgb), withOpacity(colors.accent(), 22).name(QColor::HexArgb)));
        row->addWidget(part, 1);
        return part;
    };
    m_whatsApp = makePart(u"whatsapp"_s, AuthTexts::whatsAppMethod,
        AuthIcons::brandIcon(AuthIcons::Brand::WhatsApp, AuthIcons::kWhatsAppGreen), true);
    m_password = makePart(u"password"_s, passwordLabel, AuthIcons::glyphIcon(passwordIcon, colors.text()), false);
    // The clicked signal is not sent by setChecked, so setMode cannot lead back into choose;
    // toggled would.
    connect(m_whatsApp, &QPushButton::clicked, this, [this] { choose(SignInMode::WhatsApp); });
    connect(m_password, &QPushButton::clicked, this, [this] { choose(SignInMode::Password); });
    // Both buttons must exist by now. The callback does not run for this start value.
    setMode(SignInMode::Password);
}

// No button group is used: setting both states here is what keeps exactly one part checked.
void AuthMethodSelector::setMode(SignInMode mode)
{
    m_mode = mode;
    m_whatsApp->setChecked(mode == SignInMode::WhatsApp);
    m_password->setChecked(mode == SignInMode::Password);
}

QPushButton *AuthMethodSelector::part(SignInMode mode) const
{
    return mode == SignInMode::WhatsApp ? m_whatsApp : m_password;
}

// Qt flips a checkable button before it sends clicked, so a second click on the selected part
// would leave neither checked without setMode. The callback runs for such repeated clicks too, and
// mode() already returns the new value inside it.
void AuthMethodSelector::choose(SignInMode mode)
{
    setMode(mode); // a click on the selected part leaves it selected
    if (m_onChosen)
        m_onChosen(mode);
}
