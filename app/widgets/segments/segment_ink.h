#pragma once

#include "app/widgets/segments/segment_settings.h"

#include <QColor>

// The ink colours of content and the adaptation of callout colours to the reading background: pale fills are
// toned towards the page and dark accents give way to the text colour in dark mode.
class SegmentInk {
public:
    explicit SegmentInk(const SegmentSettings &settings)
        : m_settings(settings)
    {
    }

    QColor primaryInk() const;
    QColor bodyInk() const;
    QColor mutedInk() const;

    // An opaque light fill becomes the background blended towards it: 14 % in dark mode (luminance above 0.45),
    // 42 % in light mode (luminance above 0.85); any other colour stays.
    QColor adaptCalloutBg(const QColor &colour) const;
    // In dark mode an accent of luminance below 0.22 becomes the text colour.
    QColor adaptCalloutAccent(const QColor &colour) const;

private:
    SegmentSettings m_settings;
};
