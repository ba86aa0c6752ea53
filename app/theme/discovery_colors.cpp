/*
 * Picks each glass colour from a light or a dark set by one flag fixed at construction, which
 * isDark() can work out from a widget's surroundings.
 */
#include "app/theme/discovery_colors.h"

#include "app/theme/app_colors.h"
#include "app/theme/display_settings.h"

#include <QWidget>

bool DiscoveryColors::isDark(const QWidget *widget)
{
    if (const DisplaySettings *settings = DisplaySettings::find(widget))
        return settings->isDarkMode();
    // Settings that were found have already decided. Otherwise the window colour does: the dark
    // page 0xFF19221D has a lightness of about 0.12, the light page 0xFFF7F5EF about 0.95. A null
    // widget without settings counts as light.
    return widget != nullptr && widget->palette().color(QPalette::Window).lightnessF() < 0.5;
}

QColor DiscoveryColors::edge() const
{
    return m_dark ? withOpacity(QColor::fromRgba(0xFFB9D7C4), 24) : withOpacity(QColor::fromRgba(0xFFFFFFFF), 85);
}

QColor DiscoveryColors::page() const
{
    return QColor::fromRgba(m_dark ? 0xFF19221D : 0xFFF7F5EF);
}

QColor DiscoveryColors::glassTint() const
{
    return QColor::fromRgba(m_dark ? 0xFF29382E : 0xFFFFFFFF);
}

QColor DiscoveryColors::accent() const
{
    return QColor::fromRgba(m_dark ? 0xFFA1CFAC : 0xFF2F654B);
}

QColor DiscoveryColors::onAccent() const
{
    return QColor::fromRgba(m_dark ? 0xFF193621 : 0xFFFFFFFF);
}

QColor DiscoveryColors::text() const
{
    return QColor::fromRgba(m_dark ? 0xFFEDF2E9 : 0xFF23382E);
}

QColor DiscoveryColors::secondaryText() const
{
    return QColor::fromRgba(m_dark ? 0xFFC0D1C4 : 0xFF485F52);
}

QColor DiscoveryColors::panelBackground() const
{
    return m_dark ? withOpacity(glassTint(), 78) : AppColors::panelBackground();
}

QColor DiscoveryColors::panelBorder() const
{
    return m_dark ? edge() : AppColors::panelBorder();
}
