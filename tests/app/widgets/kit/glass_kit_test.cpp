/*
 * Checks the glass widgets by their layout numbers, their colours and the pixels they paint.
 * Layout rules are called directly with widths and text scales, while shadows, clipping and dark
 * mode are read from a page rendered to an image. Colours depend on the settings provided on a
 * root widget, so the dark mode tests provide them before making the widgets under it. The reduced
 * transparency switch is shared by all the glass, so the test that turns it on also turns it off.
 */
#include "app/shell/widget_snapshot.h"
#include "app/theme/app_colors.h"
#include "app/theme/app_fonts.h"
#include "app/theme/discovery_colors.h"
#include "app/theme/display_settings.h"
#include "app/theme/material_icons.h"
#include "app/widgets/kit/app_panel.h"
#include "app/widgets/kit/discovery_glass.h"
#include "app/widgets/kit/glass_action_bar.h"
#include "app/widgets/kit/glass_icon_button.h"
#include "app/widgets/kit/glass_scaffold.h"
#include "app/widgets/kit/gradient_button.h"
#include "app/widgets/kit/kit_layout.h"
#include "app/widgets/rich_text/rich_text_layout.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Changing dark announces nothing, so a widget sees the new value only when it asks again.
class DarkSettings : public DisplaySettings {
public:
    bool dark = true;
    bool isDarkMode() const override { return dark; }
    bool useZaze() const override { return false; }
    bool isLoaded() const override { return true; }
};

// Sends both events straight to the widget, so the handler has run by the time this returns. The
// point is the centre of the current size, so the widget should be given its size first. The
// release carries no held buttons, since the left one has just gone up.
void tap(QWidget &widget)
{
    const QPointF at(widget.width() / 2.0, widget.height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget.mapToGlobal(at), Qt::LeftButton, {}, {});
    QApplication::sendEvent(&widget, &press);
    QApplication::sendEvent(&widget, &release);
}

TEST(KitLayout, BreakpointsOfTabBarsAndActionBars)
{
    // Both limits belong to the wide side: 380 and 500 are no longer compact. Text size decides as
    // well: a 14 pixel text may grow to 18, so scale 1.3 (18.2) is compact even at width 900,
    // while 18/14 is not.
    const struct {
        const char *name;
        qreal width;
        qreal scale;
        bool tabsCompact;
        bool actionsCompact;
    } cases[] = {
        {"narrow phone", 370, 1, true, true},
        {"at the tab breakpoint", 380, 1, false, true},
        {"below the action breakpoint", 499, 1, false, true},
        {"at the action breakpoint", 500, 1, false, false},
        {"large text: 14 becomes 18.2", 900, 1.3, true, true},
        {"text scaled to exactly 18", 900, 18.0 / 14.0, false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(KitLayout::tabBarCompact(c.width, c.scale), c.tabsCompact) << c.name;
        EXPECT_EQ(KitLayout::actionBarCompact(c.width, c.scale), c.actionsCompact) << c.name;
    }
}

TEST(KitLayout, ActionWidthsShareSixtyFivePercentOrTakeTheWholeStackedWidth)
{
    // 65% of 800 is 520; less one gap of 10 that leaves 510, or 255 for each of two actions.
    EXPECT_DOUBLE_EQ(KitLayout::actionWidth(800, 2, 1), 255);
    // Three actions have two gaps, so 500 is shared by three.
    EXPECT_DOUBLE_EQ(KitLayout::actionWidth(800, 3, 1), (520.0 - 20) / 3);
    EXPECT_DOUBLE_EQ(KitLayout::actionWidth(800, 1, 1), 520);
    // 480 is under the action breakpoint, so the action takes the full width instead of a share.
    EXPECT_DOUBLE_EQ(KitLayout::actionWidth(480, 2, 1), 480);
    // Wide enough, but 14 times 1.5 is 21, past the limit of 18, so the actions are stacked.
    EXPECT_DOUBLE_EQ(KitLayout::actionWidth(800, 2, 1.5), 800);
}

TEST(GlassActionBar, LaysActionsOutAtTheirShareInsideTheGlass)
{
    auto *title = new ZazeText(u"Таңдалған кітаптар"_s);
    auto *first = new QWidget;
    auto *second = new QWidget;
    GlassActionBar bar(title, {first, second});
    // 16 + 16 outer insets and 16 glass padding each side leave 800 inside.
    bar.resize(864, bar.heightForWidth(864));
    bar.show();
    EXPECT_FALSE(bar.isCompact());
    EXPECT_EQ(first->width(), 255);
    EXPECT_EQ(second->width(), 255);
    // One width of 255 and the gap of 10.
    EXPECT_EQ(second->x() - first->x(), 265);
    bar.resize(400, bar.heightForWidth(400));
    EXPECT_TRUE(bar.isCompact());
    // 400 less 32 on each side is 336, the whole inner width.
    EXPECT_EQ(first->width(), 336);
    EXPECT_GT(first->y(), title->geometry().bottom()) << "stacked under the title";
    EXPECT_GT(second->y(), first->geometry().bottom()) << "each action takes the whole row";
}

TEST(GradientButton, WithoutAnActionItIsGreyAndIgnoresTaps)
{
    int presses = 0;
    GradientButton enabled([&] { ++presses; }, new ZazeText(u"Оқу"_s));
    // The missing handler is what makes the button disabled; no separate flag is set.
    GradientButton disabled(nullptr, new ZazeText(u"Оқу"_s));
    enabled.resize(300, 56);
    disabled.resize(300, 56);
    tap(disabled);
    EXPECT_EQ(presses, 0);
    tap(enabled);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(disabled.currentGradient().stops.front().second.rgba(), 0xFFE3E9E1);
    // The end point is a fraction of the button, not pixels: 1 is the full width of 300.
    EXPECT_EQ(disabled.currentGradient().end, QPointF(1, 0)) << "left to right";
    EXPECT_EQ(disabled.foreground().rgba(), 0xFF65786B);
    EXPECT_EQ(enabled.currentGradient().stops.back().second.rgba(), 0xFF3B715C);
}

TEST(GradientButton, ItsTextIsSixteenAndBold)
{
    // The button sets the font and colour of the label it is given, so the label is measured after
    // the button is made.
    auto *label = new ZazeText(u"Оқуды бастау"_s);
    GradientButton button([] {}, label);
    ZazeText plain(u"Оқуды бастау"_s);
    // The comparison text gets the same 16 pixels at its normal weight, so that a wider line can
    // come only from the weight. The 3% margin keeps rounding from passing as bold.
    QFont regular = plain.font();
    regular.setPixelSize(16);
    plain.setFont(regular);
    const qreal boldWidth = label->layoutForWidth(400).lineRect(0).width();
    const qreal regularWidth = plain.layoutForWidth(400).lineRect(0).width();
    EXPECT_GT(boldWidth, regularWidth * 1.03) << boldWidth << " against " << regularWidth;
    EXPECT_EQ(label->palette().color(QPalette::WindowText), Qt::white);
}

TEST(GradientButton, ItsShadowFallsBelowItWithoutAHardEdge)
{
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        // The wide bottom margin leaves room in the picture for the shadow, which falls outside
        // the button's own rectangle.
        layout->setContentsMargins(40, 20, 40, 60);
        auto *button = new GradientButton(enabled ? std::function<void()>([] {}) : nullptr, nullptr, 56);
        layout->addWidget(button);
        const QImage image = renderWidgetImage(page, 300);
        const QRect at = button->geometry();
        const QRgb below = image.pixel(at.center().x(), at.bottom() + 6);
        // The page is white, so any other colour six pixels below the button comes from its
        // shadow.
        EXPECT_EQ(below != 0xFFFFFFFF, enabled) << "a shadow under the enabled button only";
        // Just inside and just outside the bottom edge, beside the rounded corner, the shadow is continuous.
        const int x = at.left() + 2;
        // Two pixels in from the left the corner is already rounded away, so both samples show
        // shadow and not the button's fill. QRect's bottom() is the last row inside, which puts
        // bottom() + 2 outside. A shadow cut off at the rectangle would show as a jump in green of
        // more than 6.
        EXPECT_LE(std::abs(qGreen(image.pixel(x, at.bottom())) - qGreen(image.pixel(x, at.bottom() + 2))), 6);
    }
}

TEST(DiscoveryGlass, CastsItsShadowBelowItFromTheFirstPicture)
{
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    layout->setContentsMargins(40, 20, 40, 40);
    auto *glass = new DiscoveryGlass(nullptr, {.radius = 24});
    glass->setFixedHeight(60);
    layout->addWidget(glass);
    const QImage image = renderWidgetImage(page, 300);
    const QRect at = glass->geometry();
    EXPECT_LT(qGray(image.pixel(at.center().x(), at.bottom() + 4)), 255);
    // The bottom margin is 40, so a sample 36 below the glass is still on the page.
    EXPECT_EQ(qGray(image.pixel(at.center().x(), at.bottom() + 36)), 255) << "and fades out";
}

TEST(DiscoveryGlass, ReducedTransparencyIsOpaqueAndUnblurredAndDarkModeIsReadAtPaint)
{
    QWidget root;
    DarkSettings settings;
    DisplaySettings::provide(&root, &settings);
    auto *blurred = new DiscoveryGlass(nullptr, {.blur = true}, &root);
    auto *plain = new DiscoveryGlass(nullptr, {.blur = false}, &root);
    EXPECT_TRUE(blurred->drawsBlur());
    // The same settings give two opacities: 148 with blur and 199 without.
    EXPECT_EQ(blurred->fillColor().rgba(), qRgba(0x29, 0x38, 0x2E, 148));
    EXPECT_EQ(plain->fillColor().alpha(), 199);
    // No change is announced here, so the white fill proves that the colour is looked up on each
    // call and not kept.
    settings.dark = false;
    EXPECT_EQ(blurred->fillColor().rgb(), qRgb(255, 255, 255));

    settings.dark = true;
    blurred->resize(200, 100);
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    // The black stands for the page behind the glass. The dark fill at 148 of 255 brings its
    // brightest channel, 0x38 or 56, to about 32, well under the limit of 60.
    image.fill(Qt::black);
    blurred->render(&image);
    EXPECT_LT(qGray(image.pixel(100, 50)), 60) << "dark glass stays dark over a dark page";

    // Static, so it reaches both glasses at once without a word to either. Opacity becomes 255
    // whatever it was before.
    DiscoveryGlass::setReducedTransparency(true);
    EXPECT_FALSE(blurred->drawsBlur());
    EXPECT_EQ(blurred->fillColor().alpha(), 255);
    EXPECT_EQ(plain->fillColor().alpha(), 255);
    // Left on, it would change the colours in tests that run later in the same process.
    DiscoveryGlass::setReducedTransparency(false);
}

TEST(DiscoveryGlass, ClipsWhatItHoldsToItsRoundedCorners)
{
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    layout->setContentsMargins(20, 20, 20, 20);
    // Makes a plain square that fills its whole rectangle; without autoFillBackground the palette
    // colour would not be painted and the corners would prove nothing.
    auto red = [] {
        auto *w = new QWidget;
        w->setAutoFillBackground(true);
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, Qt::red);
        w->setPalette(palette);
        return w;
    };
    // A child given to the card, and one the card is only the parent of (as the action bar places its actions).
    auto *held = new DiscoveryGlass(red(), {.padding = {}, .radius = 24, .blur = false});
    auto *placedGlass = new DiscoveryGlass(nullptr, {.padding = {}, .radius = 24, .blur = false});
    QWidget *placed = red();
    placed->setParent(placedGlass);
    for (DiscoveryGlass *glass : {held, placedGlass}) {
        glass->setFixedHeight(100);
        layout->addWidget(glass);
    }
    // This picture is thrown away. It is rendered to lay the page out, so that the move below
    // happens after the layout has settled.
    renderWidgetImage(page, 300);
    placed->setGeometry(0, 0, 120, 60); // moved in after the card was laid out: its top left corner
    const QImage image = renderWidgetImage(page, 300);
    // Points are given in the glass's own coordinates and mapped to the page. The loose limits
    // accept red with a little of the glass's edge or tint over it.
    auto isRed = [&](QWidget *glass, QPoint at) {
        const QRgb pixel = image.pixel(glass->mapTo(&page, at));
        return qRed(pixel) > 200 && qGreen(pixel) < 80;
    };
    // These two check that the red is painted at all; otherwise the corner checks below would pass
    // on an empty card. (60, 30) is the middle of the moved child.
    EXPECT_TRUE(isRed(held, {150, 50}));
    EXPECT_TRUE(isRed(placedGlass, {60, 30}));
    // The corner arc has its centre at (24, 24). From there (3, 3) is 21 away on both axes, about
    // 29.7 in all and beyond the radius of 24, so it must be cut off.
    for (const QPoint corner : {QPoint(1, 1), QPoint(3, 3)}) {
        EXPECT_FALSE(isRed(held, corner)) << "top left";
        EXPECT_FALSE(isRed(held, {held->width() - 1 - corner.x(), 99 - corner.y()})) << "bottom right";
        EXPECT_FALSE(isRed(placedGlass, corner)) << "a child moved into the corner";
    }
    // At x = 24 the arc has ended, so the child reaches the top edge.
    EXPECT_TRUE(isRed(held, {24, 1})) << "the straight edge is not cut";
}

TEST(GlassKit, DarkModeDrawsTheAppBarPanelsAndDisabledButtonsDark)
{
    // The light pass runs the same samples, which shows that the dark limits do not hold for any
    // picture.
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        DarkSettings settings;
        // Set before the widgets are made, so colours taken early and colours read at paint both
        // see it.
        settings.dark = dark;
        QWidget root;
        DisplaySettings::provide(&root, &settings);
        auto *layout = new QVBoxLayout(&root);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *appBar = new QWidget;
        appBar->setFixedHeight(56);
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        auto *panel = new AppPanel(new QWidget);
        panel->setFixedHeight(80);
        column->addWidget(panel);
        column->addStretch();
        auto *scaffold = new GlassScaffold({.appBar = appBar, .body = body});
        scaffold->setMinimumHeight(300);
        layout->addWidget(scaffold);
        auto *chip = new AppInfoChip(u"12 тарау"_s, u"★"_s);
        // Put under body by hand and not into the column: it needs the settings above it, not a
        // place in the layout, since only its colour is read.
        chip->setParent(body);
        auto *label = new ZazeText(u"Өшіру"_s);
        // Made without a parent, so it can find the settings only after it joins the column under
        // root.
        auto *disabled = new GradientButton(nullptr, label);
        column->addWidget(disabled);
        const QImage image = renderWidgetImage(root, 360);
        const QColor disabledFill = disabled->currentGradient().stops.front().second;
        // The bar is 56 high and the picture 360 wide, so this is the middle of the bar.
        const int appBarGrey = qGray(image.pixel(180, 28));
        const int panelGrey = qGray(image.pixel(panel->mapTo(&root, panel->rect().center())));
        if (dark) {
            EXPECT_LT(appBarGrey, 90);
            EXPECT_LT(panelGrey, 90);
            EXPECT_EQ(chip->color(), QColor::fromRgba(0xFFEDF2E9)) << "light text on the dark page";
            EXPECT_EQ(panel->border().first, DiscoveryColors(true).edge());
            // A bound, not an exact colour: the fill just has to be dark, while the light pass
            // names its colour.
            EXPECT_LT(disabledFill.lightnessF(), 0.3);
            EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor::fromRgba(0xFF7D8E82));
        } else {
            EXPECT_GT(appBarGrey, 200);
            EXPECT_GT(panelGrey, 200);
            EXPECT_EQ(chip->color(), QColor::fromRgba(0xFF23382E));
            EXPECT_EQ(panel->fillColor(), AppColors::panelBackground());
            EXPECT_EQ(disabledFill, QColor::fromRgba(0xFFE3E9E1));
            EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor::fromRgba(0xFF65786B));
        }
    }
}

} // namespace

TEST(GlassIconButton, ArrowsPointTheWayTheReaderReads)
{
    // Only a single arrow is turned round, and only from right to left. "+" has no direction, and
    // "←←" is two characters, so it stays as it is.
    const struct {
        QString icon;
        Qt::LayoutDirection direction;
        QString drawn;
    } rows[] = {
        {u"←"_s, Qt::LeftToRight, u"←"_s},
        {u"←"_s, Qt::RightToLeft, u"→"_s},
        {u"→"_s, Qt::RightToLeft, u"←"_s},
        {u"‹"_s, Qt::RightToLeft, u"›"_s},
        {u"+"_s, Qt::RightToLeft, u"+"_s},
        {u"←←"_s, Qt::RightToLeft, u"←←"_s},
    };
    for (const auto &row : rows)
        EXPECT_EQ(GlassIconButton::glyphFor(row.icon, row.direction), row.drawn) << row.icon.toStdString();
}

// An icon font glyph is found in the icon face after the text faces, never through the system's fallback search;
// text glyphs keep the faces they are given.
TEST(GlassIconButton, IconGlyphsAreDrawnWithTheIconFaceAfterTheGivenOnes)
{
    const QStringList sans = AppFonts::familiesFor(AppFonts::sans);
    const QStringList icons = AppFonts::familiesFor(AppFonts::icons);
    // The icon face is added for one character of the private use area, whose last code is U+F8FF.
    // A list that already has the icon face does not get it twice. The last row starts with
    // U+DFFF, just below the area, and has two characters, so the icon code after it changes
    // nothing.
    const struct {
        QString icon;
        QStringList families;
        QStringList drawn;
    } rows[] = {
        {QString(MaterialIcons::volumeUp), sans, sans + icons},
        {QString(QChar(0xF8FF)), sans, sans + icons},
        {QString(MaterialIcons::volumeUp), icons, icons},
        {u"←"_s, sans, sans},
        {QString(QChar(0xDFFF)) + QChar(0xE000), sans, sans},
    };
    for (const auto &row : rows)
        EXPECT_EQ(GlassIconButton::familiesFor(row.icon, row.families), row.drawn) << row.icon.toStdString();
}
