#include "app/theme/discovery_colors.h"

#include "app/theme/app_colors.h"
#include "app/theme/display_settings.h"

#include <QWidget>

bool DiscoveryColors::isDark(const QWidget *widget)
{
    if (const DisplaySettings *settings = DisplaySettings::find(widget))
        return settings->isDarkMode();
    return widget != nullptr && widget->palette().color(QPalette::Window).lightnessF() < 0.5;
}

QColor DiscoveryColors::edge() const
{
    return m_dark ? withOpacity(QColor::fromRgba(0xFFB9D7C4), 24) : withOpacity(QColor::fromRgba(0xFFFFFFFF), 85);
}
