#pragma once

#include <QMarginsF>
#include <QSizeF>
#include <QString>

// The page of an exported PDF: size in points, the preset's name, margins in centimetres and the monochrome flag.
struct BookPdfExportOptions {
    QSizeF pageFormat;
    QString suffix;
    double top = 1;
    double bottom = 1;
    double oddLeft = 2.5;
    double oddRight = 2;
    double evenLeft = 2;
    double evenRight = 2.5;
    bool monochrome = false;

    static constexpr double kPointsPerCm = 72.0 / 2.54;
    static QSizeF a4() { return {21.0 * kPointsPerCm, 29.7 * kPointsPerCm}; }
    static QSizeF a5() { return {14.8 * kPointsPerCm, 21.0 * kPointsPerCm}; }
    static QSizeF format32() { return {13.0 * kPointsPerCm, 20.0 * kPointsPerCm}; }

    // The margins in points of every page: the wider of the odd and even margins on each side.
    QMarginsF resolvedPageInsets() const;
    // The options as JSON text, for cache keys.
    QString cacheDescriptor() const;
};
