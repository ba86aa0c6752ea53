#pragma once

#include "app/models/segments/text_style.h"

#include <QColor>
#include <QPalette>

// The application's one theme: a deep green family on a warm off-white page. Dark reading mode is not a second
// theme; the reader and the glass widgets follow the dark-mode setting themselves.
struct AppTheme {
    struct Colors {
        QColor primary, onPrimary, secondary, onSecondary, tertiary, onTertiary, surface, onSurface, error, onError,
            outline, outlineVariant, shadow, surfaceTint;
    };

    struct TextStyles {
        TextStyle bodyLarge, bodyMedium, bodySmall, headlineLarge, headlineMedium, headlineSmall, titleLarge,
            titleMedium, titleSmall, labelLarge, labelMedium;
    };

    Colors colors;
    TextStyles text;
    QColor scaffoldBackground;
    QColor canvas;
    QColor splash;
    QColor divider;
    QColor iconColor;
    QColor snackBarBackground;
    QColor inputFill;
    QColor inputBorder;
    QColor inputLabel;
    QColor inputHint;
    QColor disabledForeground;
    QColor disabledBackground;
    qreal cardRadius = 24;
    qreal dialogRadius = 28;
    qreal inputRadius = 20;
    qreal buttonRadius = 26;
    qreal snackBarRadius = 26;

    static const AppTheme &light();

    // The palette Qt's own widgets draw with.
    QPalette palette() const;
    // Rules for Qt's own widgets that the palette cannot express (corners, borders, paddings).
    QString styleSheet() const;
};
