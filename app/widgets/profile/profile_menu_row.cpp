/*
 * Builds a row once, in its constructor, and runs the stored callback when the mouse is released
 * inside it. Nothing changes the icon or the texts afterwards, so the callback is the only state
 * the class keeps. The mouse handler goes through press(), which other code can also call
 * directly.
 */
#include "app/widgets/profile/profile_menu_row.h"

#include "app/theme/material_icons.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

ProfileMenuRow::ProfileMenuRow(char16_t icon, const QString &title, const QString &subtitle, QColor iconColor,
    std::function<void()> onPressed, QWidget *parent)
    : QWidget(parent)
    , m_onPressed(std::move(onPressed))
{
    setCursor(Qt::PointingHandCursor);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(14);
    auto *square = new QWidget(this);
    square->setFixedSize(44, 44);
    square->setAttribute(Qt::WA_StyledBackground);
    QColor tint = iconColor;
    tint.setAlphaF(0.12);
    // HexArgb writes the alpha into the colour's name; the plain name() would drop it and paint
    // the square in the full icon colour.
    square->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(tint.name(QColor::HexArgb)));
    auto *squareLayout = new QHBoxLayout(square);
    squareLayout->setContentsMargins(0, 0, 0, 0);
    squareLayout->addWidget(new MaterialIcon(icon, 24, iconColor, square), 0, Qt::AlignCenter);
    layout->addWidget(square);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new QLabel(this);
    QFont font = titleLabel->font();
    font.setBold(true);
    titleLabel->setFont(font);
    ScriptTexts::setText(titleLabel, title);
    auto *subtitleLabel = new QLabel(this);
    subtitleLabel->setStyleSheet(QStringLiteral("color: #8A94A6;"));
    ScriptTexts::setText(subtitleLabel, subtitle);
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    layout->addLayout(texts, 1);
    layout->addWidget(new MaterialIcon(MaterialIcons::chevronRight, 22, QColor(0xFF9AA3B2), this));
}

void ProfileMenuRow::press()
{
    if (m_onPressed)
        m_onPressed();
}

void ProfileMenuRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that was pressed, wherever the pointer is by then, so
    // dragging off the row before letting go cancels the press.
    if (rect().contains(event->position().toPoint()))
        press();
    QWidget::mouseReleaseEvent(event);
}
