#pragma once

#include "app/widgets/segments/segment_settings.h"

#include <QColor>
#include <optional>

// The reader's type sizes and colours from the reading settings, kept within what the layout holds.
struct ArticleReaderTypography {
    double bodySize = 20;
    double summarySize = 17.6;
    double lineHeight = 1.7;
    QColor textColor;
    // The fallback panels' fill.
    QColor panelColor;

    // settings: none when the screen has no settings above it.
    static ArticleReaderTypography of(const std::optional<SegmentSettings> &settings, bool darkMode);
    // The page's three background colours, top to bottom.
    static std::array<QColor, 3> backgroundGradient(const QColor &background, bool darkMode);
    // Linear interpolation of the channels: 0 gives `from`, 1 gives `to`.
    static QColor mix(const QColor &from, const QColor &to, double amount);
};
