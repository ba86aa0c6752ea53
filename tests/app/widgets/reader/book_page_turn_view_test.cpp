#include "app/controllers/reader/book_page_turn_controller.h"
#include "app/platform/reduce_motion.h"
#include "app/widgets/reader/book_page_turn_view.h"
#include "tests/support/fake_audio_player.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A page of one flat colour, so a capture shows which page it took.
class ColourPage : public QWidget {
public:
    explicit ColourPage(QColor colour)
        : m_colour(colour)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};

const QColor kPageColours[] = {Qt::red, Qt::green, Qt::blue};

struct ViewFixture {
    FakeClock clock;
    std::shared_ptr<FakeAudioPlayer::Log> sounds = std::make_shared<FakeAudioPlayer::Log>();
    BookPageTurnController controller;
    std::vector<int> reports;
    int contentTaps = 0;
    std::unique_ptr<BookPageTurnView> view;
    quint64 now = 1000;

    explicit ViewFixture(bool rightToLeft = false)
    {
        BookPageTurnView::Options options;
        for (int i = 0; i < 3; ++i) {
            auto *page = new ColourPage(kPageColours[i]);
            page->setObjectName(u"page%1"_s.arg(i));
            options.pages.append(page);
        }
        options.rightToLeft = rightToLeft;
        options.controller = &controller;
        options.onPageChanged = [this](int index) { reports.push_back(index); };
        options.onContentTap = [this] { ++contentTaps; };
        view = std::make_unique<BookPageTurnView>(clock, FakeAudioPlayer::factory(sounds), options);
        view->resize(400, 600);
        view->show();
        runPendingEvents();
    }

    QWidget *layer() const { return view->findChild<QWidget *>(u"bookPageTurnLayer"_s); }
    QWidget *page(int index) const { return view->findChild<QWidget *>(u"page%1"_s.arg(index)); }

    // A mouse event at x (mid-height), `afterMs` after the previous one, sent where the real ones land.
    void mouse(QEvent::Type type, double x, quint64 afterMs = 10)
    {
        now += afterMs;
        const QPointF position(x, 300);
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, position, layer()->mapToGlobal(position), Qt::LeftButton, buttons, Qt::NoModifier);
        event.setTimestamp(now);
        QApplication::sendEvent(layer(), &event);
    }
    void swipe(double from, double to, int moves, quint64 stepMs)
    {
        mouse(QEvent::MouseButtonPress, from);
        for (int i = 1; i <= moves; ++i)
            mouse(QEvent::MouseMove, from + (to - from) * i / moves, stepMs);
        mouse(QEvent::MouseButtonRelease, to, stepMs);
    }
};

} // namespace

TEST(BookPageTurnView, AMouseFlingTurnsThePageUnderACurlOverThePageBeneath)
{
    ViewFixture f;
    EXPECT_TRUE(f.page(0)->isVisible());
    EXPECT_TRUE(f.page(1)->isVisible()); // the laid-out neighbour under the current page
    EXPECT_EQ(f.page(1)->size(), QSize(400, 600));
    f.mouse(QEvent::MouseButtonPress, 350);
    f.mouse(QEvent::MouseMove, 320);
    f.mouse(QEvent::MouseMove, 250);
    ASSERT_TRUE(f.view->engine().isTurning());
    const std::optional<PageTurnEngine::Curl> curl = f.view->engine().curl();
    ASSERT_TRUE(curl);
    // The page captured synchronously from the widget, its hidden neighbour as the back.
    EXPECT_EQ(curl->front.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(curl->back.pixelColor(5, 5), QColor(Qt::green));
    EXPECT_FALSE(f.page(0)->isVisible());
    EXPECT_TRUE(f.page(1)->isVisible());
    f.mouse(QEvent::MouseButtonRelease, 240); // 110 px in 30 ms: a fling
    f.clock.advance(1s);
    EXPECT_EQ(f.view->engine().currentIndex(), 1);
    EXPECT_EQ(f.reports, std::vector<int> {1});
    EXPECT_TRUE(f.page(1)->isVisible());
    EXPECT_TRUE(f.page(2)->isVisible());
}

TEST(BookPageTurnView, ASlowShortDragFallsBackAndALongOneTurns)
{
    const struct {
        const char *name;
        bool rightToLeft;
        double from;
        double to;
        int landsOn;
    } rows[] = {
        {"short", false, 300, 220, 0},
        {"long", false, 350, 200, 1},
        {"rightToLeftRightwards", true, 50, 200, 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ViewFixture f(row.rightToLeft);
        f.swipe(row.from, row.to, 20, 50); // a second or more: slow
        f.clock.advance(1s);
        EXPECT_EQ(f.view->engine().currentIndex(), row.landsOn);
    }
}

TEST(BookPageTurnView, TapsOnTheSidesTurnAndInTheMiddleReachTheReader)
{
    ViewFixture f;
    f.mouse(QEvent::MouseButtonPress, 380);
    f.mouse(QEvent::MouseButtonRelease, 380);
    EXPECT_TRUE(f.view->engine().isTurning());
    f.clock.advance(1s);
    f.mouse(QEvent::MouseButtonPress, 200);
    f.mouse(QEvent::MouseButtonRelease, 205);
    EXPECT_EQ(f.view->engine().currentIndex(), 1);
    EXPECT_EQ(f.contentTaps, 1);
}

TEST(BookPageTurnView, AccessibilityTellsThePageAndTurnsIt)
{
    ViewFixture f;
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(f.view.get());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Value), u"1 / 3"_s);
    QAccessibleActionInterface *actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->actionNames(), QStringList {QAccessibleActionInterface::increaseAction()});
    actions->doAction(QAccessibleActionInterface::increaseAction());
    f.clock.advance(1s);
    EXPECT_EQ(accessible->text(QAccessible::Value), u"2 / 3"_s);
    EXPECT_EQ(actions->actionNames().size(), 2);
}

TEST(BookPageTurnView, WithReducedMotionAKeyTurnChangesThePageAtOnce)
{
    ReduceMotion::setEnabled(true);
    ViewFixture f;
    f.view->update();
    QApplication::processEvents();
    EXPECT_TRUE(f.controller.nextPage());
    ReduceMotion::setEnabled(false);
    EXPECT_EQ(f.view->engine().currentIndex(), 1);
    EXPECT_FALSE(f.view->engine().isBusyTurning());
    runPendingEvents();
    EXPECT_EQ(f.sounds->count(u"play"_s), 1);
}

TEST(BookPageTurnView, NewOptionsReplaceThePagesAndTheLastOneGoesWithTheView)
{
    ViewFixture f;
    QPointer<QWidget> dropped = f.page(2);
    BookPageTurnView::Options options;
    options.pages = {f.page(0), f.page(1)};
    options.controller = &f.controller;
    f.view->updateOptions(options);
    EXPECT_TRUE(dropped.isNull());
    EXPECT_EQ(f.view->engine().pageCount(), 2);
    f.view.reset();
    EXPECT_FALSE(f.controller.isAttached());
}
