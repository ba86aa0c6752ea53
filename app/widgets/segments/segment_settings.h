#pragma once

#include <QColor>

class SettingsController;

// What the segment views read of the reading settings, taken once per build.
struct SegmentSettings {
    double fontSize = 20;
    double lineHeight = 1.7;
    bool isDarkMode = false;
    QColor textColor = Qt::black;
    QColor backgroundColor = Qt::white;

    static SegmentSettings of(const SettingsController &settings);

    bool operator==(const SegmentSettings &) const = default;
};
