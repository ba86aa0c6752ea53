#include "app/widgets/account/social_buttons_row.h"

#include "app/theme/discovery_colors.h"
#include "app/theme/theme_role.h"
#include "app/widgets/account/auth_icons.h"
#include "app/widgets/account/auth_texts.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QBoxLayout>
#include <QPushButton>

using namespace Qt::StringLiterals;

SocialButtonsRow::SocialButtonsRow(const QString &keyPrefix, Labels labels, std::function<void()> onGoogle,
    std::function<void()> onApple, QWidget *parent)
    : QWidget(parent)
    , m_labels(std::move(labels))
{
    setObjectName(keyPrefix + u"-social-buttons"_s);
    const bool dark = DiscoveryColors::isDark(parent);
    m_row = new QBoxLayout(QBoxLayout::TopToBottom, this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(12);
    auto makeButton = [&](const QString &name, const QIcon &icon, std::function<void()> onPressed) {
        auto *button = new QPushButton(icon, QString());
        button->setObjectName(keyPrefix + u'-' + name);
        setThemeRole(button, ThemeRole::OutlinedButton);
        button->setIconSize(QSize(18, 18));
        button->setMinimumHeight(50);
        // Icon and label from the start edge.
        button->setStyleSheet(u"text-align: left; padding-left: 16px; padding-right: 16px;"_s);
        connect(button, &QPushButton::clicked, this, [onPressed = std::move(onPressed)] {
            if (onPressed)
                onPressed();
        });
        m_row->addWidget(button, 1);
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
    m_googleEnabled = google;
    m_appleEnabled = apple;
    m_google->setVisible(google);
    m_apple->setVisible(apple);
    updateGeometry();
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

int SocialButtonsRow::heightForWidth(int width) const
{
    const int buttonHeight = std::max(m_google->sizeHint().height(), m_google->minimumHeight());
    const int count = shownCount();
    if (count == 0)
        return 0;
    if (width >= kSideBySideWidth)
        return buttonHeight;
    return count * buttonHeight + (count - 1) * m_row->spacing();
}

void SocialButtonsRow::resizeEvent(QResizeEvent *event)
{
    arrangeFor(width());
    QWidget::resizeEvent(event);
}

void SocialButtonsRow::arrangeFor(int width)
{
    const bool beside = width >= kSideBySideWidth;
    if (beside == m_sideBySide)
        return;
    m_sideBySide = beside;
    m_row->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    updateGeometry();
}
