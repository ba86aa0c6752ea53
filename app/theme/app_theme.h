#pragma once

#include "app/theme/text_style.h"

#include <QColor>
#include <QPalette>

// The look of Qt's own widgets: a deep green family on a warm off-white page, and its dark twin built from the
// glass kit's dark colours, so that dialogs, fields and buttons match the glass pieces around them. Which one is
// installed follows the dark-mode setting; the reader and the glass widgets read that setting themselves.
struct AppTheme {
    struct Colors {
        QColor primary, onPrimary, secondary, onSecondary, tertiary, onTertiary, surface, onSurface, error, onError,
            outline, outlineVariant, shadow, surfaceTint;
    };

    struct TextStyles {
        TextStyle bodyLarge, bodyMedium, bodySmall, headlineLarge, headlineMedium, headlineSmall, titleLarge,
            titleMedium, titleSmall, labelLarge, labelMedium;
    };

    // A border of a text field in one state.
    struct Border {
        QColor color;
        qreal width = 1;
    };

    bool isDark = false;
    Colors colors;
    TextStyles text;
    QColor scaffoldBackground;
    QColor canvas;
    QColor splash;
    QColor divider;
    // The drawn divider line: the divider colour at 75 %.
    QColor dividerLine;
    QColor iconColor;
    QColor appBarForeground;
    QColor cardFill;
    QColor cardBorder;
    QColor dialogBackground;
    QColor snackBarBackground;
    QColor inputFill;
    Border inputBorder;
    Border inputFocusedBorder;
    Border inputErrorBorder;
    Border inputFocusedErrorBorder;
    QColor inputLabel;
    QColor inputHint;
    QColor disabledForeground;
    QColor disabledBackground;
    QColor outlinedButtonFill;
    QColor outlinedButtonBorder;
    QColor textButtonForeground;
    QColor tabIndicator;
    QColor tabSelectedLabel;
    QColor tabLabel;
    QColor chipBackground;
    QColor chipBorder;
    qreal cardRadius = 24;
    qreal dialogRadius = 28;
    qreal inputRadius = 20;
    qreal inputPadding = 18;
    qreal buttonRadius = 26;
    qreal snackBarRadius = 26;

    static const AppTheme &light();
    static const AppTheme &dark();
    static const AppTheme &forDarkMode(bool darkMode) { return darkMode ? dark() : light(); }

    // The palette Qt's own widgets draw with.
    QPalette palette() const;
    // Rules for Qt's own widgets that the palette cannot express (components, corners, borders, paddings).
    QString styleSheet() const;
    // Makes this the look of every widget of the application.
    void install() const;
};
