#include "app/theme/app_theme.h"

#include "app/theme/app_colors.h"
#include "app/theme/app_fonts.h"

using namespace Qt::StringLiterals;

namespace {

QColor argb(quint32 value)
{
    return QColor::fromRgba(value);
}

TextStyle bodyStyle(double size, int weight, std::optional<double> height, std::optional<double> spacing = {})
{
    return {.color = argb(0xFF23382E),
        .fontSize = size,
        .fontWeight = weight,
        .letterSpacing = spacing,
        .height = height,
        .fontFamily = AppFonts::zaze,
        .fontFamilyFallback = QStringList {AppFonts::sans}};
}

TextStyle headStyle(double size, int weight, std::optional<double> spacing, double height)
{
    return {.fontSize = size,
        .fontWeight = weight,
        .letterSpacing = spacing,
        .height = height,
        .fontFamily = AppFonts::headline,
        .fontFamilyFallback = QStringList {AppFonts::sans}};
}

AppTheme makeLight()
{
    AppTheme theme;
    theme.colors = {.primary = argb(0xFF2F654B),
        .onPrimary = Qt::white,
        .secondary = argb(0xFF3B715C),
        .onSecondary = Qt::white,
        .tertiary = argb(0xFFE6A23C),
        .onTertiary = argb(0xFF192A21),
        .surface = Qt::white,
        .onSurface = argb(0xFF23382E),
        .error = argb(0xFFD95D48),
        .onError = Qt::white,
        .outline = argb(0xFFCFDBD0),
        .outlineVariant = argb(0xFFBDCCBF),
        .shadow = AppColors::shadowColor(),
        .surfaceTint = Qt::transparent};
    // Display styles are not named here, so only the body and headline colours are fixed.
    TextStyle headlineLarge = headStyle(32, 700, -1.0, 1.05);
    headlineLarge.color = argb(0xFF23382E);
    theme.text = {.bodyLarge = bodyStyle(16, 500, 1.5),
        .bodyMedium = bodyStyle(14, 500, 1.45),
        .bodySmall = bodyStyle(12, 500, 1.4),
        .headlineLarge = headlineLarge,
        .headlineMedium = headStyle(26, 700, -0.7, 1.1),
        .headlineSmall = headStyle(22, 600, -0.4, 1.15),
        .titleLarge = headStyle(19, 600, -0.2, 1.2),
        .titleMedium = headStyle(16, 700, {}, 1.25),
        .titleSmall = headStyle(14, 700, {}, 1.25),
        .labelLarge = bodyStyle(14, 700, {}, 0.1),
        .labelMedium = bodyStyle(12, 700, {})};
    theme.text.labelLarge.color.reset();
    theme.text.labelMedium.color.reset();
    theme.scaffoldBackground = argb(0xFFF7F5EF);
    theme.canvas = Qt::white;
    theme.splash = withOpacity(argb(0xFF2F654B), 8);
    theme.divider = argb(0xFFBDCCBF);
    theme.iconColor = argb(0xFF23382E);
    theme.snackBarBackground = argb(0xFF23382E);
    theme.inputFill = withOpacity(Qt::white, 78);
    theme.inputBorder = withOpacity(argb(0xFFCFDBD0), 90);
    theme.inputLabel = argb(0xFF485F52);
    theme.inputHint = argb(0xFF7D8E82);
    theme.disabledForeground = argb(0xFF65786B);
    theme.disabledBackground = argb(0xFFE3E9E1);
    return theme;
}

QString css(const QColor &colour)
{
    return u"rgba(%1, %2, %3, %4)"_s.arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(colour.alpha());
}

} // namespace

const AppTheme &AppTheme::light()
{
    static const AppTheme theme = makeLight();
    return theme;
}

QPalette AppTheme::palette() const
{
    QPalette palette;
    palette.setColor(QPalette::Window, scaffoldBackground);
    palette.setColor(QPalette::WindowText, colors.onSurface);
    palette.setColor(QPalette::Base, canvas);
    palette.setColor(QPalette::AlternateBase, scaffoldBackground);
    palette.setColor(QPalette::Text, colors.onSurface);
    palette.setColor(QPalette::Button, colors.surface);
    palette.setColor(QPalette::ButtonText, colors.onSurface);
    palette.setColor(QPalette::Highlight, colors.primary);
    palette.setColor(QPalette::HighlightedText, colors.onPrimary);
    palette.setColor(QPalette::Link, colors.primary);
    palette.setColor(QPalette::PlaceholderText, inputHint);
    palette.setColor(QPalette::ToolTipBase, colors.onSurface);
    palette.setColor(QPalette::ToolTipText, Qt::white);
    palette.setColor(QPalette::Mid, divider);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabledForeground);
    palette.setColor(QPalette::Disabled, QPalette::Button, disabledBackground);
    palette.setColor(QPalette::Disabled, QPalette::Text, disabledForeground);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabledForeground);
    return palette;
}

QString AppTheme::styleSheet() const
{
    return uR"(
QLineEdit, QTextEdit, QPlainTextEdit {
    background: %1; border: 1px solid %2; border-radius: %3px; padding: 18px; color: %4;
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus { border: 1.6px solid %5; }
QPushButton {
    background: %5; color: white; border: none; border-radius: %6px; padding: 16px 22px; font-weight: 700;
}
QPushButton:disabled { background: %7; color: %8; }
QProgressBar::chunk { background: %5; }
QToolTip { background: %4; color: white; border: none; }
)"_s.arg(css(inputFill), css(inputBorder))
        .arg(inputRadius)
        .arg(css(colors.onSurface), css(colors.primary))
        .arg(buttonRadius)
        .arg(css(disabledBackground), css(disabledForeground));
}
