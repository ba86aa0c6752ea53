#pragma once

#include <QColor>

class QWidget;

// The glass look's colours for a light or a dark page. The dark theme of Qt's own widgets is built from the dark
// set, so a screen mixing both reads as one.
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
    // The page under the backdrop's gradient.
    QColor page() const;
    // The fill of glass cards before their opacity is applied.
    QColor glassTint() const;
    QColor accent() const;
    // Texts and icons on the accent.
    QColor onAccent() const;
    QColor text() const;
    QColor secondaryText() const;
    // The default fill and border of panels: the light ones are the white panel colours; on a dark page a white
    // panel would be the one bright box on the screen, so there they are the glass's.
    QColor panelBackground() const;
    QColor panelBorder() const;

private:
    bool m_dark;
};
