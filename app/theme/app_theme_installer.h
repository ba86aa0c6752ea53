#pragma once

#include <QObject>
#include <QPalette>
#include <QPointer>
#include <optional>

class DisplaySettings;

// Installs the light or the dark theme on the application as the dark-mode setting asks, and again whenever that
// setting changes (only then: a new style sheet polishes every widget anew). When it goes, the look it found comes
// back.
class AppThemeInstaller : public QObject {
public:
    explicit AppThemeInstaller(DisplaySettings *settings, QObject *parent = nullptr);
    ~AppThemeInstaller() override;

    // Whether the dark theme is the one installed.
    bool installedDark() const { return m_dark.value_or(false); }

private:
    void follow();

    QPointer<DisplaySettings> m_settings;
    std::optional<bool> m_dark;
    QPalette m_previousPalette;
    QString m_previousStyleSheet;
};
