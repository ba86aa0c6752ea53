/*
 * Checks the parts a theme is made of: colours as exact ARGB values, the choice between light and
 * dark, the lookup of DisplaySettings in a widget tree, and the fonts behind the AppFonts roles.
 * The lookup tests build small trees on the stack, attach settings with provide() at chosen
 * widgets and ask from a leaf. The font test needs the fonts themselves to be available, since it
 * asks their metrics for single letters.
 */
#include "app/theme/app_colors.h"
#include "app/theme/app_fonts.h"
#include "app/theme/app_theme.h"
#include "app/theme/discovery_colors.h"
#include "app/theme/display_settings.h"
#include "tests/support/qstring_printer.h"

#include <QFontMetrics>
#include <QWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class FixedSettings : public DisplaySettings {
public:
    bool dark = false;
    bool isDarkMode() const override { return dark; }
    bool useZaze() const override { return false; }
    bool isLoaded() const override { return true; }
};

TEST(AppColors, PercentagesBecomeAlphaOfTheBaseColour)
{
    // Expected values are written as 0xAARRGGBB, the order rgba() returns. For the ten percent
    // blue, 0.10 * 255 = 25.5 rounds to 26, which is 0x1A before the base 2F654B.
    const struct {
        const char *name;
        QColor actual;
        QRgb expected;
    } cases[] = {
        {"panel", AppColors::panelBackground(), 0xC7FFFFFF},
        {"panel strong", AppColors::panelBackgroundStrong(), 0xD1FFFFFF},
        {"border", AppColors::panelBorder(), 0xB8FFFFFF},
        {"border muted", AppColors::panelBorderMuted(), 0xD9FFFFFF},
        {"primary 10", AppColors::primaryBlue10(), 0x1A2F654B},
        {"primary shadow", AppColors::primaryShadow(), 0x382F654B},
        {"shadow", AppColors::shadowColor(), 0x09192A21},
        {"shadow strong", AppColors::shadowColorStrong(), 0x14192A21},
        {"dark edge", DiscoveryColors(true).edge(), 0x3DB9D7C4},
        {"light edge", DiscoveryColors(false).edge(), 0xD9FFFFFF},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.actual.rgba(), c.expected) << c.name;
    EXPECT_EQ(AppColors::strongShadow().front(), (BoxShadow {AppColors::shadowColorStrong(), {0, 8}, 24}));
}

TEST(DiscoveryColors, DarkFlagComesFromTheNearestProvidedSettingsElseThePalette)
{
    QWidget root;
    QWidget middle(&root);
    QWidget leaf(&middle);
    // Nothing is provided yet, so this rests on the application's palette being light when the
    // test starts.
    EXPECT_FALSE(DiscoveryColors::isDark(&leaf));

    QPalette dark;
    // The channels are 17, 24 and 39, a lightness of (17 + 39) / 2 / 255, about 0.11. The leaf
    // inherits the colour from the root.
    dark.setColor(QPalette::Window, QColor::fromRgba(0xFF111827));
    root.setPalette(dark);
    EXPECT_TRUE(DiscoveryColors::isDark(&leaf)) << "no settings: the palette decides";

    FixedSettings outer;
    FixedSettings inner;
    // The inner settings disagree with both the outer ones and the dark palette, so a false answer
    // at the leaf can come only from them.
    inner.dark = false;
    outer.dark = true;
    DisplaySettings::provide(&root, &outer);
    DisplaySettings::provide(&middle, &inner);
    EXPECT_FALSE(DiscoveryColors::isDark(&leaf)) << "the nearest provider wins over the palette";
    EXPECT_TRUE(DiscoveryColors::isDark(&root));
    // No changed() is emitted, so the new answer has to come from asking the settings again.
    inner.dark = true;
    EXPECT_TRUE(DiscoveryColors::isDark(&leaf)) << "read afresh, not cached";
}

TEST(DisplaySettings, AnOverlayOnTheWindowFindsTheSettingsOfTheRootBesideIt)
{
    // The root sits under the frame and the overlay beside that frame, so no ancestor of the leaf
    // is the root. Walking up the parents alone would not reach its settings.
    QWidget window;
    QWidget frame(&window);
    QWidget root(&frame);
    QWidget overlay(&window);
    QWidget leaf(&overlay);
    EXPECT_EQ(DisplaySettings::find(&leaf), nullptr);

    FixedSettings app;
    DisplaySettings::provide(&root, &app);
    EXPECT_EQ(DisplaySettings::find(&leaf), &app);
    EXPECT_EQ(DisplaySettings::find(&window), &app);

    FixedSettings own;
    DisplaySettings::provide(&overlay, &own);
    EXPECT_EQ(DisplaySettings::find(&leaf), &own) << "an ancestor's own settings come first";

    // A second top-level widget, asked while the first window still has two providers.
    QWidget elsewhere;
    QWidget stranger(&elsewhere);
    EXPECT_EQ(DisplaySettings::find(&stranger), nullptr) << "another window's root is not asked";
}

TEST(AppFonts, RolesResolveToFacesThatCoverTheirScript)
{
    // Every Zaze letter, the four with a high hamza included, and the Kazakh Cyrillic letters.
    const QString zaze = u"ابپتجحدرزسشعفقكگڭلمنوۋۇيىەٵٶٷٸھ"_s;
    const QString cyrillic = u"ӘҒҚҢӨҰҮҺІәғқңөұүһі"_s;
    const struct {
        QString role;
        const QString &letters;
    } cases[] = {{AppFonts::zaze, zaze}, {AppFonts::sans, cyrillic}, {AppFonts::serif, cyrillic},
        {AppFonts::headline, cyrillic}, {AppFonts::georgia, cyrillic}, {AppFonts::genericSerif, cyrillic},
        {AppFonts::dessertScript, cyrillic}, {AppFonts::monospace, cyrillic}, {AppFonts::kazakhSoftAsilya, zaze},
        {AppFonts::icons, u"\ue90f\ue893\uf10d"_s}};
    for (const auto &c : cases) {
        // Only the first family of a role is asked, so a letter that a later family would supply
        // still counts as lacking.
        const QFontMetrics metrics(QFont(AppFonts::familiesFor(c.role).front()));
        // Goes by UTF-16 unit, so the samples must hold only characters that fit in a single
        // QChar.
        for (const QChar letter : c.letters)
            EXPECT_TRUE(metrics.inFont(letter)) << c.role.toStdString() << " lacks " << QString(letter).toStdString();
    }
    const QFont font = AppFonts::fontFor(AppTheme::light().text.bodyLarge);
    // The whole list is compared, so the order of the families counts as well as their names.
    EXPECT_EQ(font.families(), (QStringList {u"Noto Sans Arabic"_s, u"Noto Sans"_s}));
    EXPECT_EQ(font.pixelSize(), 16);
    EXPECT_EQ(font.weight(), QFont::Medium);
}

} // namespace
