#pragma once

#include <QColor>

// The reader's colours in both modes, from the dark flag and the settings' background (paper) colour: the page
// paper, the book's warmer paper, the surface around the reading area, the shell's gradient and its two blobs.
struct ReaderPalette {
    QColor paper;
    QColor bookPaper;
    QColor outerSurface;
    QColor shellTop;
    QColor shellBottom;
    QColor blobTeal;
    QColor blobIndigo;
    // The shadow of the reading column and the book.
    QColor shadow;

    static ReaderPalette of(bool dark, QColor background);
    // The overlay at `opacity`, composited over the base.
    static QColor blendWith(QColor base, QColor overlay, double opacity);
    // The colour at `opacity` (0..1), its own alpha replaced.
    static QColor at(QColor colour, double opacity);
    // Per-channel linear interpolation from a to b by t, alpha included.
    static QColor lerp(QColor a, QColor b, double t);
};
