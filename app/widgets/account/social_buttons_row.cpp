/*
 * Builds two push buttons and positions them itself from the row's current width. The constructor
 * leaves both hidden, so a host has to call setWays() before anything shows. The enabled flags set
 * there drive the height calculations and arrange(), which runs again on each resize.
 */
#include "app/widgets/account/social_buttons_row.h"

#include "app/theme/discovery_colors.h"
#include "app/theme/theme_role.h"
#include "app/widgets/account/auth_texts.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

SocialButtonsRow::SocialButtonsRow(const QString &keyPrefix, Labels labels, std::function<void()> onGoogle,
    std::function<void()> onApple, QWidget *parent)
    : QWidget(parent)
    , m_labels(std::move(labels))
{
    setObjectName(keyPrefix + u"-social-buttons"_s);
    const bool dark = DiscoveryColors::isDark(parent);
    // The click handler owns its moved callback, since this lambda's references end with the
    // constructor. An empty callback is accepted and the click then does nothing.
    auto makeButton = [&](const QString &name, const QIcon &icon, std::function<void()> onPressed) {
        auto *button = new QPushButton(icon, QString(), this);
        button->setObjectName(keyPrefix + u'-' + name);
        setThemeRole(button, ThemeRole::OutlinedButton);
        button->setIconSize(QSize(18, 18));
        button->setMinimumHeight(50);
        connect(button, &QPushButton::clicked, this, [onPressed = std::move(onPressed)] {
            if (onPressed)
                onPressed();
        });
        return button;
    };
    m_google = makeButton(
        u"google-button"_s, AuthIcons::brandIcon(AuthIcons::Brand::Google, AuthIcons::kGoogleRed), std::move(onGoogle));
    m_apple = makeButton(u"apple-button"_s,
        AuthIcons::brandIcon(AuthIcons::Brand::Apple, dark ? QColor(Qt::white) : AuthIcons::kAppleInk),
        std::move(onApple));
    setBusy(false);
    setWays(false, false);
}

void SocialButtonsRow::setWays(bool google, bool apple)
{
    // Flags are kept because isVisible() is also false while a parent is hidden, which would spoil
    // the count.
    m_googleEnabled = google;
    m_appleEnabled = apple;
    m_google->setVisible(google);
    m_apple->setVisible(apple);
    // The preferred height may have changed, so the parent layout is told. arrange() is called as
    // well because an unchanged size brings no resize event.
    updateGeometry();
    arrange();
}

void SocialButtonsRow::setBusy(bool busy)
{
    ScriptTexts::setText(m_google, busy ? AuthTexts::loading : m_labels.google);
    ScriptTexts::setText(m_apple, busy ? AuthTexts::loading : m_labels.apple);
    m_google->setEnabled(!busy);
    m_apple->setEnabled(!busy);
}

int SocialButtonsRow::shownCount() const
{
    return int(m_googleEnabled) + int(m_appleEnabled);
}

int SocialButtonsRow::buttonHeight() const
{
    return std::max(m_google->sizeHint().height(), m_google->minimumHeight());
}

int SocialButtonsRow::heightForWidth(int width) const
{
    const int count = shownCount();
    if (count == 0)
        return 0;
    if (width >= kSideBySideWidth)
        return buttonHeight();
    // Two buttons of 50 stacked need 2 * 50 + 12 = 112; a single one needs 50 with no gap.
    return count * buttonHeight() + (count - 1) * kGap;
}

QSize SocialButtonsRow::sizeHint() const
{
    // Asking for one pixel below the threshold yields the stacked height.
    return {kSideBySideWidth, heightForWidth(kSideBySideWidth - 1)};
}

void SocialButtonsRow::resizeEvent(QResizeEvent *event)
{
    arrange();
    QWidget::resizeEvent(event);
}

// Placed by hand rather than by a box layout, so that the arrangement always matches the width of this moment.
void SocialButtonsRow::arrange()
{
    m_sideBySide = width() >= kSideBySideWidth;
    QList<QPushButton *> shown;
    if (m_googleEnabled)
        shown << m_google;
    if (m_appleEnabled)
        shown << m_apple;
    if (shown.isEmpty())
        return;
    const int height = buttonHeight();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Icon and label from the start edge.
    const QString alignment = rtl ? u"text-align: right; padding: 0 16px;"_s : u"text-align: left; padding: 0 16px;"_s;
    for (QPushButton *button : shown) {
        if (button->styleSheet() != alignment)
            button->setStyleSheet(alignment);
    }
    if (m_sideBySide) {
        const int count = int(shown.size());
        // At width 430 two buttons get (430 - 12) / 2 = 209 each, at x 0 and 221. Right to left
        // mirrors this, putting Google at 221 and Apple at 0.
        const int each = (width() - (count - 1) * kGap) / count;
        for (int i = 0; i < count; ++i) {
            const int x = i * (each + kGap);
            shown[i]->setGeometry(rtl ? width() - x - each : x, 0, each, height);
        }
    } else {
        for (int i = 0; i < shown.size(); ++i)
            shown[i]->setGeometry(0, i * (height + kGap), width(), height);
    }
}
