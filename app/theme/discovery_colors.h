#pragma once

#include <QColor>

class QWidget;

// The glass look's colours for a light or a dark page.
class DiscoveryColors {
public:
    explicit DiscoveryColors(bool dark)
        : m_dark(dark)
    {
    }

    // The dark-mode setting of the settings above `widget`, read without subscribing; with none found,
    // whether the widget's palette is dark.
    static bool isDark(const QWidget *widget);
    static DiscoveryColors of(const QWidget *widget) { return DiscoveryColors(isDark(widget)); }

    bool dark() const { return m_dark; }
    // The border of glass cards.
    QColor edge() const;

private:
    bool m_dark;
};
