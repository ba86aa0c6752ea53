/*
 * Shows snack bars through the free functions and checks what SnackBarHost makes of them: colour,
 * icon, time on screen, queueing, text and painting. The host takes its time from one clock shared
 * by the process, which Screen replaces with a FakeClock for its own lifetime. The tests then
 * advance that clock and read the current bar. The last two tests render the bar to an image and
 * look at its pixels.
 */
#include "app/shell/widget_snapshot.h"
#include "app/theme/display_settings.h"
#include "app/utils/errors/diagnostic_texts.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "tests/support/fake_clock.h"
#include "tests/support/program_clock.h"
#include "tests/support/qstring_printer.h"

#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <utility>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A window with a clock of its own. The clock is declared before the window, so it is destroyed
// after the window and the bars in it.
struct Screen {
    FakeClock clock;
    QWidget window;

    Screen()
    {
        SnackBarHost::setClock(&clock);
        window.resize(480, 640);
    }
    // The clock is set for the whole process, so it must go back before this one is destroyed, or
    // later tests would hold a dangling pointer.
    ~Screen() { SnackBarHost::setClock(&programClock()); }

    SnackBar *shown() { return SnackBarHost::of(&window)->current(); }
    // An empty string means that no bar is shown, so comparing messages also notices a bar that is
    // absent.
    QString shownMessage() { return shown() != nullptr ? shown()->content().message : QString(); }
};

// Display settings whose script the test can switch; the other answers are fixed so that nothing
// but the script differs between rows.
class ScriptSettings : public DisplaySettings {
public:
    bool zaze = false;
    bool isDarkMode() const override { return false; }
    bool useZaze() const override { return zaze; }
    bool isLoaded() const override { return true; }
};

// The first and last columns holding light ink (the white icon and text) on the bar's dark fill.
std::pair<int, int> inkColumns(const QImage &image)
{
    // Starts from an empty range: a 400 pixel image without ink gives {400, -1}, which fails the
    // checks for either direction below.
    int first = image.width();
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Half-transparent edge pixels are left out. The green fill 1C9B63 has a grey value of
            // 102 and white has 255, so 200 separates the two.
            if (qAlpha(image.pixel(x, y)) == 255 && qGray(image.pixel(x, y)) > 200) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    return {first, last};
}

TEST(SnackBars, EachKindHasItsColourIconAndDuration)
{
    const struct {
        const char *name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*show)(QWidget *);
        QRgb background;
        SnackBarContent::Icon icon;
        // The "info 6 s" row passes its own duration, which replaces the usual 3 seconds.
        std::chrono::milliseconds staysFor;
    } cases[] = {
        {"error", [](QWidget *w) { showErrorSnackBar(w, u"Жүктеу сәтсіз"_s); }, 0xFFD95D48,
            SnackBarContent::Icon::ErrorOutline, 4s},
        {"info", [](QWidget *w) { showInfoSnackBar(w, u"Сақталды"_s); }, 0xFF2C3E50, SnackBarContent::Icon::InfoOutline,
            3s},
        {"info 6 s", [](QWidget *w) { showInfoSnackBar(w, u"Сақталды"_s, std::nullopt, 6s); }, 0xFF2C3E50,
            SnackBarContent::Icon::InfoOutline, 6s},
        {"success", [](QWidget *w) { showSuccessSnackBar(w, u"Дайын"_s); }, 0xFF1C9B63,
            SnackBarContent::Icon::CheckCircle, 3s},
    };
    for (const auto &c : cases) {
        // A new screen for each case, so no bar from the case before is still showing or queued.
        Screen screen;
        c.show(&screen.window);
        ASSERT_NE(screen.shown(), nullptr) << c.name;
        EXPECT_EQ(screen.shown()->content().background.rgba(), c.background) << c.name;
        EXPECT_EQ(screen.shown()->content().icon, c.icon) << c.name;
        // Brackets the duration to the millisecond: an error bar is still there at 3999 ms and
        // gone at 4000 ms.
        screen.clock.advance(c.staysFor - 1ms);
        EXPECT_NE(screen.shown(), nullptr) << c.name << " closed early";
        screen.clock.advance(1ms);
        EXPECT_EQ(screen.shown(), nullptr) << c.name << " stayed too long";
    }
}

TEST(SnackBars, OnlyTheErrorMessageIsSanitised)
{
    const QString leaky
        = u"Сервер жауап бермеді: http://10.0.0.7:5000/api/Books at Foo.Bar() in /srv/app/x.cs:line 12"_s;
    Screen screen;
    showErrorSnackBar(&screen.window, leaky);
    EXPECT_FALSE(screen.shownMessage().contains(u"10.0.0.7"_s)) << screen.shownMessage().toStdString();
    EXPECT_FALSE(screen.shownMessage().contains(u"/srv/app"_s)) << screen.shownMessage().toStdString();
    // Without this the info bar would wait behind the error bar and shownMessage() would still
    // return the error.
    SnackBarHost::of(&screen.window)->dismissCurrent();
    showInfoSnackBar(&screen.window, u"Тарау қатесі түзетілді"_s);
    // The text speaks of an error ("қатесі") but comes through an info bar, so it must arrive
    // unchanged.
    EXPECT_EQ(screen.shownMessage(), u"Тарау қатесі түзетілді"_s);
}

TEST(SnackBars, AnActionKeepsTheBarUntilUsedAndLaterBarsWaitTheirTurn)
{
    Screen screen;
    bool undone = false;
    showInfoSnackBar(&screen.window, u"Жойылды"_s, SnackBarAction {u"Қайтару"_s, [&] { undone = true; }}, 6s);
    showSuccessSnackBar(&screen.window, u"Екінші"_s);
    // Ten times the 6 seconds asked for: a bar with an action ignores its duration, and the second
    // bar stays queued.
    screen.clock.advance(60s);
    EXPECT_EQ(screen.shownMessage(), u"Жойылды"_s);
    // Using the action runs its callback and closes the bar, which lets the queued one in at once.
    screen.shown()->triggerAction();
    EXPECT_TRUE(undone);
    EXPECT_EQ(screen.shownMessage(), u"Екінші"_s);
    // The second bar's 3 seconds count from when it appears. Had they counted from when it was
    // queued, the 60 seconds above would have used them up.
    screen.clock.advance(3s);
    EXPECT_EQ(screen.shown(), nullptr);
}

TEST(SnackBars, AWindowWithOtherChildrenGetsItsOwnMessenger)
{
    Screen screen;
    auto *content = new QWidget(&screen.window);
    SnackBarHost *host = SnackBarHost::of(content);
    // The host must be a widget of its own and not the window's existing child taken for one.
    EXPECT_NE(static_cast<QWidget *>(host), content);
    // Asking through a child or through the window itself leads to the same host, so both share
    // one queue.
    EXPECT_EQ(SnackBarHost::of(&screen.window), host) << "one per window";
    showInfoSnackBar(content, u"Сақталды"_s);
    EXPECT_EQ(screen.shownMessage(), u"Сақталды"_s);
}

TEST(SnackBars, PaintTheirBackgroundAndWhiteText)
{
    Screen screen;
    showSuccessSnackBar(&screen.window, u"Кітап сөреге қосылды"_s);
    const QImage image = renderWidgetImage(*screen.shown(), 360, 1, Qt::transparent);
    // Four pixels in from the left at half height, where the fill is expected before the icon
    // begins.
    const QRgb middleLeft = image.pixel(4, image.height() / 2);
    EXPECT_EQ(middleLeft, 0xFF1C9B63);
    bool white = false;
    // Starts at column 60 to get past the icon, which is white too. Two rows are searched because
    // the strokes of the letters may miss one of them.
    for (int x = 60; x < image.width() && !white; ++x)
        white
            = image.pixel(x, image.height() / 2 - 2) == 0xFFFFFFFF || image.pixel(x, image.height() / 2) == 0xFFFFFFFF;
    EXPECT_TRUE(white);
}

TEST(SnackBars, TheMessageStartsNextToTheIconOnTheBarsOwnSide)
{
    const struct {
        const char *name;
        Qt::LayoutDirection direction;
        bool zaze;
    } cases[] = {
        {"left to right, Cyrillic", Qt::LeftToRight, false},
        {"left to right, Zaze", Qt::LeftToRight, true},
        {"right to left, Cyrillic", Qt::RightToLeft, false},
        {"right to left, Zaze", Qt::RightToLeft, true},
    };
    for (const auto &c : cases) {
        Screen screen;
        ScriptSettings settings;
        settings.zaze = c.zaze;
        // The settings and the direction are set before the bar is shown, so it is built with them
        // from the start.
        DisplaySettings::provide(&screen.window, &settings);
        screen.window.setLayoutDirection(c.direction);
        showSuccessSnackBar(&screen.window, u"Дайын"_s);
        const QImage image = renderWidgetImage(*screen.shown(), 400, 1, Qt::transparent);
        const auto [first, last] = inkColumns(image);
        // The icon and a short word sit together within the first third from the starting edge.
        if (c.direction == Qt::LeftToRight) {
            // On a 400 pixel bar the ink must begin before column 30 and end before column 133.
            // Right to left is the mirror image: it ends after column 370 and begins after column
            // 266.
            EXPECT_LT(first, 30) << c.name;
            EXPECT_LT(last, 400 / 3) << c.name;
        } else {
            EXPECT_GT(last, 400 - 30) << c.name;
            EXPECT_GT(first, 400 * 2 / 3) << c.name;
        }
    }
}

} // namespace
