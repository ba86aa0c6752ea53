/*
 * Builds a light and a dark look as tables of colours, text styles and sizes, and turns either
 * into the palette and style sheet that Qt's own widgets draw with. Each builder fills the roles
 * first and then lets a shared step derive further colours from them; the finished theme lives in
 * a local static and stays constant. The sheet is a rule template whose placeholders are replaced
 * from the theme's values. It names font roles, not installed families, so the substitutions
 * registered by AppFonts must be in place for those names to resolve, and a QApplication has to
 * exist before a theme is installed.
 */
#include "app/theme/app_theme.h"

#include "app/theme/app_colors.h"
#include "app/theme/app_fonts.h"
#include "app/theme/discovery_colors.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMap>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// The top byte is the opacity, which fromRgba() keeps; a QColor constructed directly from the
// number would ignore it and be opaque. 0xFF2F654B gives red 47, green 101, blue 75 and alpha 255.
QColor argb(quint32 value)
{
    return QColor::fromRgba(value);
}

// Height comes before spacing here, the reverse of headStyle(), and the compiler cannot tell the
// two numbers apart. bodyStyle(14, 700, {}, 0.1) therefore means no line height and a letter
// spacing of 0.1. An empty value leaves the property unset, and AppFonts::fontFor() then keeps the
// spacing of its base font.
TextStyle bodyStyle(double size, int weight, std::optional<double> height, std::optional<double> spacing = {})
{
    return {.fontSize = size,
        .fontWeight = weight,
        .letterSpacing = spacing,
        .height = height,
        .fontFamily = AppFonts::zaze,
        .fontFamilyFallback = QStringList {AppFonts::sans}};
}

// Spacing comes before height: headStyle(32, 700, -1.0, 1.05) tightens the letters by one pixel
// and sets the line height to 1.05.
TextStyle headStyle(double size, int weight, std::optional<double> spacing, double height)
{
    return {.fontSize = size,
        .fontWeight = weight,
        .letterSpacing = spacing,
        .height = height,
        .fontFamily = AppFonts::headline,
        .fontFamilyFallback = QStringList {AppFonts::sans}};
}

// The type scale; body and display styles are in the ink of the page, the others keep the widget's own colour.
AppTheme::TextStyles textStyles(QColor ink)
{
    AppTheme::TextStyles text {.bodyLarge = bodyStyle(16, 500, 1.5),
        .bodyMedium = bodyStyle(14, 500, 1.45),
        .bodySmall = bodyStyle(12, 500, 1.4),
        .headlineLarge = headStyle(32, 700, -1.0, 1.05),
        .headlineMedium = headStyle(26, 700, -0.7, 1.1),
        .headlineSmall = headStyle(22, 600, -0.4, 1.15),
        .titleLarge = headStyle(19, 600, -0.2, 1.2),
        .titleMedium = headStyle(16, 700, {}, 1.25),
        .titleSmall = headStyle(14, 700, {}, 1.25),
        .labelLarge = bodyStyle(14, 700, {}, 0.1),
        .labelMedium = bodyStyle(12, 700, {})};
    // The list holds pointers so that the loop colours the members of `text` itself and not copies
    // of them.
    for (TextStyle *style : {&text.bodyLarge, &text.bodyMedium, &text.bodySmall, &text.headlineLarge})
        style->color = ink;
    return text;
}

// The colours both themes derive the same way from their roles.
void deriveComponents(AppTheme &theme)
{
    // Reads `divider` and the colour roles, so both must be set before this function is called.
    theme.dividerLine = withOpacity(theme.divider, 75);
    theme.iconColor = theme.colors.onSurface;
    theme.appBarForeground = theme.colors.onSurface;
    // These widths are fractional, but fieldBorder() rounds them for the style sheet: 1 and 1.3
    // both draw as one pixel, 1.6 as two. In the sheet the error border thus differs from the
    // normal one by colour alone.
    theme.inputBorder = {withOpacity(theme.colors.outline, 90), 1};
    theme.inputFocusedBorder = {theme.colors.primary, 1.6};
    theme.inputErrorBorder = {theme.colors.error, 1.3};
    theme.outlinedButtonBorder = withOpacity(theme.colors.outline, 90);
    theme.textButtonForeground = theme.colors.primary;
    theme.tabSelectedLabel = theme.colors.primary;
    theme.chipBorder = withOpacity(theme.colors.outline, 90);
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
    theme.text = textStyles(argb(0xFF23382E));
    theme.scaffoldBackground = argb(0xFFF7F5EF);
    theme.canvas = Qt::white;
    theme.splash = withOpacity(argb(0xFF2F654B), 8);
    theme.divider = argb(0xFFBDCCBF);
    theme.cardFill = AppColors::panelBackgroundStrong();
    theme.cardBorder = AppColors::panelBorderMuted();
    theme.dialogBackground = Qt::white;
    theme.snackBarBackground = argb(0xFF23382E);
    theme.inputFill = withOpacity(Qt::white, 78);
    theme.inputFocusedErrorBorder = {argb(0xFFB84834), 1.6};
    theme.inputLabel = argb(0xFF485F52);
    theme.inputHint = argb(0xFF7D8E82);
    theme.disabledForeground = argb(0xFF65786B);
    theme.disabledBackground = argb(0xFFE3E9E1);
    theme.outlinedButtonFill = withOpacity(Qt::white, 68);
    theme.tabIndicator = AppColors::primaryBlue10();
    theme.tabLabel = argb(0xFF485F52);
    theme.chipBackground = withOpacity(argb(0xFF2F654B), 10);
    // Has to follow the assignments above: the derived colours are computed once from the roles as
    // they stand and do not follow later changes to them.
    deriveComponents(theme);
    return theme;
}

// The light theme's roles carried over to the glass kit's dark colours: its page, glass tint, accent and texts.
// On a dark page the faint tints need more opacity to show, as the kit's dark tab bar has them.
AppTheme makeDark()
{
    // Asks for the dark set outright, so the result does not depend on a widget or on the current
    // setting, and the theme can be built once and kept.
    const DiscoveryColors glass(true);
    AppTheme theme;
    theme.isDark = true;
    theme.colors = {.primary = glass.accent(),
        .onPrimary = glass.onAccent(),
        .secondary = argb(0xFF8CC29F),
        .onSecondary = glass.onAccent(),
        .tertiary = argb(0xFFE6A23C),
        .onTertiary = argb(0xFF192A21),
        .surface = glass.glassTint(),
        .onSurface = glass.text(),
        .error = argb(0xFFD95D48),
        .onError = Qt::white,
        .outline = argb(0xFF4D6354),
        .outlineVariant = argb(0xFF3C4E42),
        .shadow = withOpacity(Qt::black, 12),
        .surfaceTint = Qt::transparent};
    theme.text = textStyles(glass.text());
    theme.scaffoldBackground = glass.page();
    theme.canvas = glass.glassTint();
    theme.splash = withOpacity(glass.accent(), 8);
    // Taken from the role just set, so the divider and the outline variant cannot drift apart; the
    // light theme writes the same number in both places.
    theme.divider = theme.colors.outlineVariant;
    theme.cardFill = withOpacity(glass.glassTint(), 82);
    // The glass edge, opaque: a style sheet draws a translucent border's corners twice, as bright dots.
    theme.cardBorder = theme.colors.outline;
    theme.dialogBackground = glass.glassTint();
    theme.snackBarBackground = argb(0xFF3A4D40);
    theme.inputFill = withOpacity(glass.glassTint(), 78);
    // Focus brightens a border on a dark page, where the light theme's darker red would fade into it.
    theme.inputFocusedErrorBorder = {argb(0xFFEA8A76), 1.6};
    theme.inputLabel = glass.secondaryText();
    theme.inputHint = argb(0xFF8FA394);
    theme.disabledForeground = argb(0xFF7D8E82);
    theme.disabledBackground = argb(0xFF2E3B33);
    theme.outlinedButtonFill = withOpacity(glass.glassTint(), 68);
    theme.tabIndicator = withOpacity(glass.accent(), 14);
    theme.tabLabel = glass.secondaryText();
    theme.chipBackground = withOpacity(glass.accent(), 14);
    // Needs the complete set of roles, as in makeLight().
    deriveComponents(theme);
    return theme;
}

// All four channels are written as whole numbers from 0 to 255, the opacity included, so opaque
// white becomes rgba(255, 255, 255, 255).
QString css(const QColor &colour)
{
    return u"rgba(%1, %2, %3, %4)"_s.arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(colour.alpha());
}

QString px(qreal value)
{
    return QString::number(qRound(value)) + u"px"_s;
}

// Style sheet borders are whole pixels. A wider border takes its extra width from the padding, so that the text
// of a field stays where it is when focus or an error changes the border.
QString fieldBorder(const AppTheme::Border &border, qreal padding)
{
    // At least one pixel, so a thin border such as 0.4 does not round away to nothing.
    const int width = qMax(1, qRound(border.width));
    // Width and padding always add up to the rounded padding plus one. With a padding of 18, a
    // border of 1 gets 18px and a border of 1.6, drawn as 2, gets 17px: 19 pixels either way, so
    // the text does not move.
    return u"border: %1px solid %2; padding: %3px;"_s.arg(width)
        .arg(css(border.color))
        .arg(qRound(padding) - width + 1);
}

// {name} in `rules` becomes the value of `name`.
QString fill(QString rules, const QMap<QString, QString> &values)
{
    // The braces are part of the search text, so {surface} cannot match inside {onSurface}. The
    // order of replacement does not matter as long as no value contains a placeholder itself.
    for (auto it = values.begin(); it != values.end(); ++it)
        rules.replace(u'{' + it.key() + u'}', it.value());
    // A rule's own opening brace is followed by a space or a line break, so only a leftover
    // placeholder matches. The check runs only in builds with assertions on; elsewhere a misspelt
    // name would stay in the sheet as text. It looks for letters only, so a name with a digit or
    // underscore would slip past it.
    Q_ASSERT_X(!rules.contains(QRegularExpression(u"\\{[a-zA-Z]+\\}"_s)), "AppTheme", "an unfilled placeholder");
    return rules;
}

// Keep a space or line break after each block's opening brace, since {name} without one is a
// placeholder. Between selectors of equal weight the later rule wins: an error border beats the
// focus border because it stands below it, and the rule naming both states outweighs either.
// Outlined buttons pad 15px inside a 1px border to match the 16px of borderless filled ones.
// Selectors on properties such as themeRole or inputError are not evaluated again by Qt when the
// property changes on a styled widget; it has to be polished anew.
const QString kRules = uR"(
QToolBar, [themeRole="appBar"] { background: transparent; border: none; color: {appBar}; }
QToolBar QToolButton { color: {appBar}; }
QToolBar QLabel, QLabel[themeRole="appBarTitle"] { color: {appBar}; font: 600 19px "{headline}"; }
QFrame[frameShape="HLine"] { border: none; background: {dividerLine}; min-height: 1px; max-height: 1px; }
QFrame[frameShape="VLine"] { border: none; background: {dividerLine}; min-width: 1px; max-width: 1px; }
[themeRole="card"] { background: {cardFill}; border: 1px solid {cardBorder}; border-radius: {cardRadius}; }
QDialog { background: {dialog}; border-radius: {dialogRadius}; }
QDialog QLabel { color: {onSurface}; font: 500 14px "{body}"; }
QDialog QLabel[themeRole="dialogTitle"], QMessageBox QLabel#qt_msgbox_label { font: 600 19px "{headline}"; }
QLineEdit, QTextEdit, QPlainTextEdit {
    background: {inputFill}; border-radius: {inputRadius}; color: {onSurface}; {inputBorder}
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus { {inputFocusedBorder} }
QLineEdit[inputError="true"], QTextEdit[inputError="true"], QPlainTextEdit[inputError="true"] { {inputErrorBorder} }
QLineEdit[inputError="true"]:focus, QTextEdit[inputError="true"]:focus, QPlainTextEdit[inputError="true"]:focus {
    {inputFocusedErrorBorder}
}
QLabel[themeRole="inputLabel"] { color: {inputLabel}; font: 500 14px "{body}"; }
QPushButton {
    background: {primary}; color: {onPrimary}; border: none; border-radius: {stadium}; padding: 16px 22px;
    min-width: 4px; min-height: {labelHeight}; font: 700 14px "{body}";
}
QPushButton:pressed { background: {secondary}; }
QPushButton:disabled { background: {disabledBackground}; color: {disabledForeground}; }
QPushButton[themeRole="outlined"] {
    background: {outlinedFill}; color: {onSurface}; border: 1px solid {outlinedBorder}; border-radius: {buttonRadius};
    padding: 15px 17px;
}
QPushButton[themeRole="text"], QPushButton:flat {
    background: transparent; color: {textButton}; border: none; border-radius: 20px; padding: 12px 14px;
    min-height: 0px;
}
QPushButton[themeRole="outlined"]:pressed, QPushButton[themeRole="text"]:pressed, QPushButton:flat:pressed {
    background: {splash};
}
QPushButton[themeRole="outlined"]:disabled, QPushButton[themeRole="text"]:disabled, QPushButton:flat:disabled {
    background: transparent; color: {disabledForeground};
}
QPushButton[themeRole="fab"], QToolButton[themeRole="fab"] {
    background: {primary}; color: {onPrimary}; border: none; border-radius: 16px; padding: 0px;
    min-width: 56px; min-height: 56px; font: 700 22px "{body}";
}
QTabWidget::pane { border: none; }
QTabBar { qproperty-drawBase: 0; }
QTabBar::tab {
    background: transparent; color: {tabLabel}; border: none; border-radius: 24px; padding: 12px 20px;
    font: 700 14px "{body}";
}
QTabBar::tab:selected { background: {tabIndicator}; color: {tabSelected}; }
[themeRole="chip"] {
    background: {chipBackground}; color: {onSurface}; border: 1px solid {chipBorder}; border-radius: 8px;
    padding: 6px 12px; min-height: 0px; min-width: 0px; font: 700 12px "{body}";
}
QProgressBar::chunk { background: {primary}; }
QToolTip { background: {onSurface}; color: {surface}; border: none; }
)"_s;

} // namespace

const AppTheme &AppTheme::light()
{
    // Built on the first call and shared from then on, so callers may keep the reference.
    static const AppTheme theme = makeLight();
    return theme;
}

const AppTheme &AppTheme::dark()
{
    static const AppTheme theme = makeDark();
    return theme;
}

QPalette AppTheme::palette() const
{
    QPalette palette;
    // DiscoveryColors::isDark() judges a widget without display settings by the lightness of this
    // role, so it has to stay clearly light or dark with the theme.
    palette.setColor(QPalette::Window, scaffoldBackground);
    palette.setColor(QPalette::WindowText, colors.onSurface);
    palette.setColor(QPalette::Base, canvas);
    palette.setColor(QPalette::AlternateBase, scaffoldBackground);
    palette.setColor(QPalette::Text, colors.onSurface);
    palette.setColor(QPalette::Button, colors.surface);
    palette.setColor(QPalette::ButtonText, colors.onSurface);
    palette.setColor(QPalette::BrightText, colors.onPrimary);
    palette.setColor(QPalette::Highlight, colors.primary);
    palette.setColor(QPalette::HighlightedText, colors.onPrimary);
    palette.setColor(QPalette::Link, colors.primary);
    palette.setColor(QPalette::PlaceholderText, inputHint);
    // Tooltips are inverted, text colour as ground and surface as text, in step with the QToolTip
    // rule of the style sheet.
    palette.setColor(QPalette::ToolTipBase, colors.onSurface);
    palette.setColor(QPalette::ToolTipText, colors.surface);
    palette.setColor(QPalette::Mid, divider);
    // setColor() without a group writes the active, inactive and disabled groups alike, so the
    // disabled colours must come after the general ones or they would be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabledForeground);
    palette.setColor(QPalette::Disabled, QPalette::Button, disabledBackground);
    palette.setColor(QPalette::Disabled, QPalette::Text, disabledForeground);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabledForeground);
    return palette;
}

QString AppTheme::styleSheet() const
{
    // A stadium's corners are half its height, which depends on the label's face; a style sheet has no such unit,
    // and a radius over half the height would draw square corners. Buttons are at least a label and their padding
    // high (48 at least), so half of that never exceeds half the height.
    const int label = qMax(16, QFontMetrics(AppFonts::fontFor(text.labelLarge)).height());
    // Built afresh on each call, because the label height depends on the fonts available at that
    // moment; fonts loaded later do not change a sheet already set. With a label 21 pixels high a
    // button is at least 16 + 21 + 16 = 53 high, and the stadium radius is 53 / 2, cut down to 26,
    // which stays within half the height. The names given for headline and body are roles, which
    // Qt resolves through the registered substitutions.
    return fill(kRules,
        {
            {u"labelHeight"_s, px(label)},
            {u"stadium"_s, px((2 * 16 + label) / 2)},
            {u"appBar"_s, css(appBarForeground)},
            {u"headline"_s, AppFonts::headline},
            {u"body"_s, AppFonts::zaze},
            {u"dividerLine"_s, css(dividerLine)},
            {u"cardFill"_s, css(cardFill)},
            {u"cardBorder"_s, css(cardBorder)},
            {u"cardRadius"_s, px(cardRadius)},
            {u"dialog"_s, css(dialogBackground)},
            {u"dialogRadius"_s, px(dialogRadius)},
            {u"onSurface"_s, css(colors.onSurface)},
            {u"surface"_s, css(colors.surface)},
            {u"inputFill"_s, css(inputFill)},
            {u"inputRadius"_s, px(inputRadius)},
            {u"inputBorder"_s, fieldBorder(inputBorder, inputPadding)},
            {u"inputFocusedBorder"_s, fieldBorder(inputFocusedBorder, inputPadding)},
            {u"inputErrorBorder"_s, fieldBorder(inputErrorBorder, inputPadding)},
            {u"inputFocusedErrorBorder"_s, fieldBorder(inputFocusedErrorBorder, inputPadding)},
            {u"inputLabel"_s, css(inputLabel)},
            {u"primary"_s, css(colors.primary)},
            {u"onPrimary"_s, css(colors.onPrimary)},
            {u"secondary"_s, css(colors.secondary)},
            {u"disabledBackground"_s, css(disabledBackground)},
            {u"disabledForeground"_s, css(disabledForeground)},
            {u"outlinedFill"_s, css(outlinedButtonFill)},
            {u"outlinedBorder"_s, css(outlinedButtonBorder)},
            {u"buttonRadius"_s, px(buttonRadius)},
            {u"textButton"_s, css(textButtonForeground)},
            {u"splash"_s, css(splash)},
            {u"tabLabel"_s, css(tabLabel)},
            {u"tabIndicator"_s, css(tabIndicator)},
            {u"tabSelected"_s, css(tabSelectedLabel)},
            {u"chipBackground"_s, css(chipBackground)},
            {u"chipBorder"_s, css(chipBorder)},
        });
}

void AppTheme::install() const
{
    // Replaces the look of the whole application, so whoever wants the former one back must save
    // the palette and style sheet before this call, as AppThemeInstaller does.
    QApplication::setPalette(palette());
    // Replacing one application style sheet by another repolishes every widget once for each of its ancestors, from
    // Qt's cache of styled widgets; taking the old one off first and setting the new one as the first polishes each
    // widget of the application's list once or twice.
    if (!qApp->styleSheet().isEmpty())
        qApp->setStyleSheet(QString());
    qApp->setStyleSheet(styleSheet());
}
