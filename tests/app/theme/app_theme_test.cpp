/*
 * Draws real widgets under the light and the dark theme and compares pixels, fonts and palette
 * roles with the fields of AppTheme. The stylesheet and the palette belong to the one QApplication
 * that the tests share, so a test that installs a look first makes a ThemeGuard to undo it. The
 * drawing test marks widgets with a ThemeRole where their class does not tell them apart, grabs
 * the window and samples one point for each row of a table. The installer test changes a settings
 * object by hand and watches the application's look follow its changed() signal.
 */
#include "app/shell/widget_snapshot.h"
#include "app/theme/app_theme.h"
#include "app/theme/app_theme_installer.h"
#include "app/theme/discovery_colors.h"
#include "app/theme/display_settings.h"
#include "app/theme/theme_role.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Setting the flag announces nothing: a test has to emit changed() itself before a listener can
// react.
class FixedDisplaySettings : public DisplaySettings {
public:
    bool dark = false;
    bool isDarkMode() const override { return dark; }
    bool useZaze() const override { return false; }
    bool isLoaded() const override { return true; }
};

// Puts the application's look back as it was, whatever a test installed.
class ThemeGuard {
public:
    // Runs on a failed ASSERT too, because that is a plain return from the test body.
    ~ThemeGuard()
    {
        qApp->setStyleSheet(m_styleSheet);
        QApplication::setPalette(m_palette);
    }

private:
    // Both values are read when the guard is constructed, so it has to be declared before anything
    // is installed.
    QPalette m_palette = QApplication::palette();
    QString m_styleSheet = qApp->styleSheet();
};

// A translucent colour laid over an opaque one.
QRgb over(QColor top, QColor bottom)
{
    // Blends channel by channel: white with alpha 128 over black gives 255 * 128/255 = 128. The
    // alpha of the lower colour is ignored and the result is opaque.
    const double a = top.alphaF();
    auto mix = [a](int t, int b) { return qRound(t * a + b * (1 - a)); };
    return qRgb(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()), mix(top.blue(), bottom.blue()));
}

::testing::AssertionResult near(QRgb actual, QRgb expected)
{
    // Two steps of slack in each channel absorb the painter's own rounding: 0x82 passes for 0x80,
    // 0x83 does not. Alpha is not compared.
    const bool close = std::abs(qRed(actual) - qRed(expected)) <= 2 && std::abs(qGreen(actual) - qGreen(expected)) <= 2
        && std::abs(qBlue(actual) - qBlue(expected)) <= 2;
    if (close)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << QColor(actual).name().toStdString() << " where "
                                         << QColor(expected).name().toStdString() << " was expected";
}

// Without a role the button keeps the look of a bare QPushButton, which the drawing test expects
// to be the filled one. It has no parent yet; adding it to the window's layout hands it over.
QPushButton *button(const QString &text, std::optional<ThemeRole> role = std::nullopt)
{
    auto *widget = new QPushButton(text);
    if (role)
        setThemeRole(widget, *role);
    return widget;
}

// Both states go through setInputError, so a plain field differs from one in error only by the
// flag.
QLineEdit *field(bool error)
{
    auto *widget = new QLineEdit(u"Абай"_s);
    setInputError(widget, error);
    return widget;
}

TEST(AppTheme, DrawsEachComponentInTheColoursOfTheInstalledTheme)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Lives for one pass, so the dark pass starts from the application's own look and not from
        // the light theme. The window is declared later and is therefore gone before the look is
        // put back.
        const ThemeGuard guard;
        const AppTheme &theme = AppTheme::forDarkMode(dark);
        theme.install();
        const QColor page = theme.scaffoldBackground;

        // On the stack, and parent of every widget its layout receives, so the whole set is freed
        // at the end of the pass.
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *filled = button(u"Оқу"_s);
        auto *disabled = button(u"Оқу"_s);
        disabled->setEnabled(false);
        auto *outlined = button(u"Бас тарту"_s, ThemeRole::OutlinedButton);
        auto *fab = button(u"+"_s, ThemeRole::FloatingActionButton);
        auto *plainField = field(false);
        auto *errorField = field(true);
        auto *focusedField = field(false);
        auto *focusedErrorField = field(true);
        auto *tabs = new QTabBar;
        tabs->addTab(u"Кітаптар"_s);
        tabs->addTab(u"Мақалалар"_s);
        auto *card = new QWidget;
        card->setFixedHeight(60);
        setThemeRole(card, ThemeRole::Card);
        auto *chip = new QLabel(u"12 тарау"_s);
        setThemeRole(chip, ThemeRole::Chip);
        auto *divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        for (QWidget *w : std::initializer_list<QWidget *> {filled, disabled, outlined, fab, plainField, errorField,
                 focusedField, focusedErrorField, tabs, card, chip, divider})
            column->addWidget(w, 0, Qt::AlignLeft);
        // Left alignment gives each widget its own preferred width instead of the column's. The
        // card and the divider have no content to ask for one, so they get a width to be sampled
        // in.
        card->setMinimumWidth(200);
        divider->setMinimumWidth(200);
        window.show();
        // hasFocus() is true only inside the active window, so the focus rows below depend on
        // this.
        QApplication::setActiveWindow(&window);

        // The point is a function, worked out when its row is sampled, so it follows the size the
        // widget has by then.
        struct Row {
            const char *name;
            QWidget *widget;
            std::function<QPoint()> at;
            QRgb expected;
        };
        // The middle of the width keeps clear of rounded corners. Row 0 is where a border lies,
        // and 4 pixels down is past a thin one: a widget 200 wide is sampled at (100, 0) or (100,
        // 4).
        auto top = [](QWidget *w) { return [w] { return QPoint(w->width() / 2, 0); }; };
        auto inside = [](QWidget *w) { return [w] { return QPoint(w->width() / 2, 4); }; };
        // Translucent theme colours are expected as blended over the page. Those given by rgb()
        // alone are expected to hide the page completely.
        const Row rows[] = {
            {"filled button", filled, inside(filled), theme.colors.primary.rgb()},
            {"disabled button", disabled, inside(disabled), theme.disabledBackground.rgb()},
            {"outlined button fill", outlined, inside(outlined), over(theme.outlinedButtonFill, page)},
            {"outlined button border", outlined, top(outlined), over(theme.outlinedButtonBorder, page)},
            {"floating action button", fab, inside(fab), theme.colors.primary.rgb()},
            {"field border", plainField, top(plainField), over(theme.inputBorder.color, page)},
            {"field fill", plainField, inside(plainField), over(theme.inputFill, page)},
            {"error border", errorField, top(errorField), theme.inputErrorBorder.color.rgb()},
            {"focused border", focusedField, top(focusedField), theme.inputFocusedBorder.color.rgb()},
            {"focused error border", focusedErrorField, top(focusedErrorField),
                theme.inputFocusedErrorBorder.color.rgb()},
            {"selected tab", tabs, [tabs] { return QPoint(tabs->tabRect(0).center().x(), tabs->tabRect(0).top() + 4); },
                over(theme.tabIndicator, page)},
            {"other tab", tabs, [tabs] { return QPoint(tabs->tabRect(1).center().x(), tabs->tabRect(1).top() + 4); },
                page.rgb()},
            {"card", card, [card] { return card->rect().center(); }, over(theme.cardFill, page)},
            {"chip", chip, inside(chip), over(theme.chipBackground, page)},
            {"divider", divider, top(divider), over(theme.dividerLine, page)},
        };
        for (const Row &row : rows) {
            // Only one widget can hold the focus, so it moves just before the grab that needs it.
            // The rows for the unfocused fields come earlier in the table. Without focus the
            // sample would show the wrong border, hence the ASSERT.
            if (row.widget == focusedField || row.widget == focusedErrorField) {
                row.widget->setFocus();
                ASSERT_TRUE(row.widget->hasFocus());
            }
            // The whole window, so that translucent fills lie over the page as they do on screen.
            const QImage image = window.grab().toImage();
            // The image covers the window, so the widget's point is first mapped to window
            // coordinates. These are then used as image pixels as they are, which fits a device
            // pixel ratio of 1.
            EXPECT_TRUE(near(image.pixel(row.widget->mapTo(&window, row.at())), row.expected)) << row.name;
        }
        EXPECT_EQ(focusedErrorField->contentsRect(), errorField->contentsRect())
            << "a wider border keeps the text in place";
        EXPECT_EQ(divider->height(), 1);
        EXPECT_GE(filled->height(), 48);
        EXPECT_GE(fab->height(), 56);
        // Checked besides the pixels, because a widget can look right through the stylesheet while
        // its palette still holds other colours.
        QPalette::ColorRole roles[] = {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Highlight};
        for (const QPalette::ColorRole role : roles)
            EXPECT_EQ(window.palette().color(role), theme.palette().color(role)) << role;
    }
}

// The message box gets no role, so its own two labels have to come out in the same styles as the
// labels of a hand-built dialog.
TEST(AppTheme, GivesDialogsAndAppBarsTheirTextStyles)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const ThemeGuard guard;
        const AppTheme &theme = AppTheme::forDarkMode(dark);
        theme.install();

        QDialog dialog;
        auto *layout = new QVBoxLayout(&dialog);
        auto *title = new QLabel(u"Кітапты өшіру"_s);
        setThemeRole(title, ThemeRole::DialogTitle);
        auto *body = new QLabel(u"Кітап сөреден алынады."_s);
        layout->addWidget(title);
        layout->addWidget(body);
        QMessageBox box(QMessageBox::Question, u"Zelmora"_s, u"Шығу керек пе?"_s);
        box.setInformativeText(u"Оқу орны сақталады."_s);
        QToolBar appBar;
        auto *appBarTitle = new QLabel(u"Менің кітапханам"_s);
        appBar.addWidget(appBarTitle);
        // Stylesheet fonts reach a widget when it is polished, normally at its first show. Nothing
        // is shown here, so the containers, and later each label, are polished by hand.
        for (QWidget *w : std::initializer_list<QWidget *> {&dialog, &box, &appBar})
            w->ensurePolished();
        // These are the object names Qt gives the labels inside QMessageBox. The second label
        // exists only because an informative text was set above.
        auto *boxTitle = box.findChild<QLabel *>(u"qt_msgbox_label"_s);
        auto *boxBody = box.findChild<QLabel *>(u"qt_msgbox_informativelabel"_s);
        ASSERT_NE(boxTitle, nullptr);
        ASSERT_NE(boxBody, nullptr);

        const struct {
            const char *name;
            QLabel *label;
            int pixelSize;
            int weight;
        } rows[] = {
            {"dialog title", title, 19, QFont::DemiBold},
            {"dialog body", body, 14, QFont::Medium},
            {"message title", boxTitle, 19, QFont::DemiBold},
            {"message body", boxBody, 14, QFont::Medium},
            {"app bar title", appBarTitle, 19, QFont::DemiBold},
        };
        for (const auto &row : rows) {
            row.label->ensurePolished();
            // pixelSize() is -1 for a font sized in points, so a rule written in points fails here
            // whatever its size.
            EXPECT_EQ(row.label->font().pixelSize(), row.pixelSize) << row.name;
            EXPECT_EQ(row.label->font().weight(), row.weight) << row.name;
        }
        // The point (2, 2) lies in the layout's margin, clear of both labels, and so shows the
        // bare background.
        const QImage image = dialog.grab().toImage();
        EXPECT_TRUE(near(image.pixel(2, 2), theme.dialogBackground.rgb()));
        // Read from the palette, since pixels sampled from text are blended at the edges of the
        // letters.
        EXPECT_EQ(body->palette().color(QPalette::WindowText), theme.colors.onSurface);
    }
}

// Ties theme fields to DiscoveryColors without fixing any value, so a colour may change there as
// long as the theme follows. Nothing is installed, so no guard is needed.
TEST(AppTheme, DarkThemeIsBuiltFromTheGlassKitsDarkColours)
{
    const AppTheme &dark = AppTheme::dark();
    const DiscoveryColors glass(true);
    EXPECT_EQ(dark.scaffoldBackground, glass.page());
    EXPECT_EQ(dark.colors.primary, glass.accent());
    EXPECT_EQ(dark.colors.onPrimary, glass.onAccent());
    EXPECT_EQ(dark.colors.onSurface, glass.text());
    EXPECT_EQ(dark.tabLabel, glass.secondaryText());
    EXPECT_EQ(dark.text.bodyMedium.color, glass.text());
    EXPECT_TRUE(dark.palette().color(QPalette::Window).lightnessF() < 0.5) << "the glass reads the palette as dark";
    EXPECT_FALSE(AppTheme::light().palette().color(QPalette::Window).lightnessF() < 0.5);
}

TEST(AppThemeInstaller, FollowsTheDarkModeSettingAndPutsTheOldLookBack)
{
    const ThemeGuard guard;
    // Gives the test a known start, an empty sheet to find again at the end. The guard is older
    // and still restores what was there before.
    qApp->setStyleSheet({});
    const QColor before = QApplication::palette().color(QPalette::Window);
    // Declared outside the block so that it outlives the installer that was given its address.
    FixedDisplaySettings settings;
    {
        AppThemeInstaller installer(&settings);
        EXPECT_FALSE(installer.installedDark());
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), AppTheme::light().scaffoldBackground);
        EXPECT_EQ(qApp->styleSheet(), AppTheme::light().styleSheet());

        // The flag comes first: the signal carries no value, so the installer has to ask for it.
        settings.dark = true;
        emit settings.changed();
        EXPECT_TRUE(installer.installedDark());
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), AppTheme::dark().scaffoldBackground);
        EXPECT_EQ(qApp->styleSheet(), AppTheme::dark().styleSheet());

        // Another setting changing leaves the installed look alone.
        qApp->setStyleSheet(u"QLabel {}"_s);
        // isDarkMode() still answers true, so nothing may be installed. The sheet set above
        // belongs to neither theme and would be overwritten by a second install.
        emit settings.changed();
        EXPECT_EQ(qApp->styleSheet(), u"QLabel {}"_s);
    }
    // The installer's end brings back the look from before its construction, the empty sheet, and
    // not the one set while it lived.
    EXPECT_EQ(qApp->styleSheet(), QString());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), before);
}

} // namespace
