/*
 * Gathers the colours, gradients, shadows and font families that the dubbing widgets read. A
 * default-constructed palette already has its colours, gradients and font names, but its shadow
 * lists are empty until standard() fills them. The widgets take these values as they build, so
 * changing a palette later does not recolour what already exists.
 */
#pragma once

#include "app/theme/box_shadow.h"
#include "app/theme/relative_linear_gradient.h"

#include <QColor>
#include <QList>
#include <QString>

// The dubbing screen's palette; the default is the one its entry tile passes.
struct VideoDubThemeConfig {
    // Six-digit values go through the QRgb constructor, which ignores the alpha byte and gives an
    // opaque colour.
    QColor background = QColor(0xF7F5EF);
    QColor surface = QColor(Qt::white);
    // The two translucent whites need fromRgbF, as it carries an alpha: at 0.82 some of the
    // background shows through.
    QColor surfaceSoft = QColor::fromRgbF(1, 1, 1, 0.82f);
    QColor surfaceStrong = QColor::fromRgbF(1, 1, 1, 0.85f);
    QColor brand = QColor(0x2F654B);
    QColor brandDark = QColor(0x23382E);
    QColor accent = QColor(0xE6A23C);
    QColor titleColor = QColor(0x23382E);
    QColor bodyColor = QColor(0x485F52);
    QColor mutedColor = QColor(0x65786B);
    QColor successColor = QColor(0x1C9B63);
    QColor successBackground = QColor(0xE9F7EF);
    QColor successBorder = QColor(0xAEDCC0);
    QColor warningColor = QColor(0x8A4B08);
    QColor warningBackground = QColor(0xFFF3CD);
    QColor warningBorder = QColor(0xFFC107);
    QColor dangerColor = QColor(0xB84834);
    QColor dangerBackground = QColor(0xFDECEC);
    QColor dangerBorder = QColor(0xF3B6B6);
    RelativeLinearGradient backgroundGradient = threeStops(0xD6E9DD, 0xE6E7F0, 0xF6ECDD);
    RelativeLinearGradient darkGradient = threeStops(0x294B39, 0x3E6650, 0x607A5D);
    RelativeLinearGradient brandGradient = RelativeLinearGradient::diagonal(QColor(0x2F654B), QColor(0x3B715C));
    QList<BoxShadow> softShadow;
    QList<BoxShadow> strongShadow;
    // Font roles (AppFonts): the Zaze body face and the headline face.
    QString bodyFontFamily = QStringLiteral("DurAra");
    QString titleFontFamily = QStringLiteral("VarureZedIvi");

    // The palette with the application's shadows.
    static VideoDubThemeConfig standard();

private:
    static RelativeLinearGradient threeStops(QRgb first, QRgb middle, QRgb last)
    {
        // Runs from corner (0, 0) to corner (1, 1), with the middle colour exactly halfway.
        return {{0, 0}, {1, 1}, {{0, QColor(first)}, {0.5, QColor(middle)}, {1, QColor(last)}}};
    }
};
