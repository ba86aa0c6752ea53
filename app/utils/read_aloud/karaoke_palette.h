#pragma once

#include <QColor>

// The seven highlight colours of read-aloud on one reading background; also the mini player's accent.
struct KaraokePalette {
    QColor chunkBackground;
    QColor spokenBackground;
    QColor spokenText;
    QColor wordBackground;
    QColor wordText;
    QColor wordUnderline;
    QColor accent;

    // Dark mode or a dark background gives the dark palette; light backgrounds pick by their tint.
    static KaraokePalette forTheme(const QColor &background, bool isDarkMode, bool isSynthesizing = false);

    bool operator==(const KaraokePalette &) const = default;
};
