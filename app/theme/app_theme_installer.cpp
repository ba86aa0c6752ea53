/*
 * Saves the application's palette and style sheet, installs the theme matching the dark-mode
 * setting and restores the saved look on destruction.
 */
#include "app/theme/app_theme_installer.h"

#include "app/theme/app_theme.h"
#include "app/theme/display_settings.h"

#include <QApplication>

AppThemeInstaller::AppThemeInstaller(DisplaySettings *settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_previousPalette(QApplication::palette())
    , m_previousStyleSheet(qApp->styleSheet())
{
    if (settings != nullptr)
        connect(settings, &DisplaySettings::changed, this, &AppThemeInstaller::follow);
    follow();
}

AppThemeInstaller::~AppThemeInstaller()
{
    qApp->setStyleSheet(m_previousStyleSheet);
    QApplication::setPalette(m_previousPalette);
}

void AppThemeInstaller::follow()
{
    const bool dark = m_settings != nullptr && m_settings->isDarkMode();
    // An empty m_dark equals neither value, so the first call always installs; without settings
    // that is the light theme.
    if (m_dark == dark)
        return;
    m_dark = dark;
    AppTheme::forDarkMode(dark).install();
}
