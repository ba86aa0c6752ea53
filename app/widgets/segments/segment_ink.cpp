/*
 * Picks text inks and tones callout colours from the settings copied at construction. In dark mode
 * the inks derive from the reader's text colour, in light mode they are fixed.
 */
#include "app/widgets/segments/segment_ink.h"

#include "app/theme/app_colors.h"
#include "app/utils/relative_luminance.h"

QColor SegmentInk::primaryInk() const
{
    return m_settings.isDarkMode ? m_settings.textColor : QColor::fromRgba(0xFF0F172A);
}

QColor SegmentInk::bodyInk() const
{
    return m_settings.isDarkMode ? m_settings.textColor : QColor::fromRgba(0xFF111827);
}

QColor SegmentInk::mutedInk() const
{
    return m_settings.isDarkMode ? withOpacity(m_settings.textColor, 78) : QColor::fromRgba(0xFF4B5563);
}

QColor SegmentInk::adaptCalloutBg(const QColor &colour) const
{
    // A fill this translucent already lets the page show through.
    if (colour.alphaF() <= 0.8)
        return colour;
    const double luminance = relativeLuminance(colour);
    // The limit is lower here: a fill of luminance 0.6 is toned in dark mode and kept in light
    // mode.
    if (m_settings.isDarkMode && luminance > 0.45)
        return lerpColour(m_settings.backgroundColor, colour, 0.14);
    if (!m_settings.isDarkMode && luminance > 0.85)
        return lerpColour(m_settings.backgroundColor, colour, 0.42);
    return colour;
}

QColor SegmentInk::adaptCalloutAccent(const QColor &colour) const
{
    if (m_settings.isDarkMode && relativeLuminance(colour) < 0.22)
        return m_settings.textColor;
    return colour;
}
