/*
 * Tests the page-turning view with synthetic mouse, touch, wheel, key and accessibility input.
 * ViewFixture shows three flat-coloured pages in a 400 x 600 view and sends pointer events to its
 * turn layer; ControlsFixture swaps the first page for one with a card, a menu paragraph and a
 * scrolling body, to check which input the page keeps and which turns it. Two times run side by
 * side: event timestamps, which tell a fling from a slow drag, and the fake clock, which carries a
 * started turn to its end.
 */
#include "app/controllers/reader/book_page_turn_controller.h"
#include "app/platform/desktop/reduce_motion.h"
#include "app/widgets/kit/pressable.h"
#include "app/widgets/reader/book_page_turn_view.h"
#include "tests/support/fake_audio_player.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTouchEvent>
#include <QWheelEvent>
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
    // Declared after the controller, the clock and the lists its callbacks write to, so it is
    // destroyed before them and can detach from a controller that still exists.
    std::unique_ptr<BookPageTurnView> view;
    // Milliseconds stamped on the events. They are separate from the fake clock, so a gesture's
    // speed is set here and an animation's progress there.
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
    // Moves in equal parts and releases stepMs after the last move, so the gesture takes (moves +
    // 1) * stepMs: 20 moves of 50 ms make 1050 ms.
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
    // While the curl is drawn the live page is hidden, since its capture stands for it, and the
    // next page shows beneath.
    EXPECT_FALSE(f.page(0)->isVisible());
    EXPECT_TRUE(f.page(1)->isVisible());
    f.mouse(QEvent::MouseButtonRelease, 240); // 110 px in 30 ms: a fling
    // The release only starts the rest of the turn; the index and the single report are read once
    // the clock has run it out.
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
        // In a 400 px view a slow drag of 80 px falls back and one of 150 px turns. Right to left,
        // the same 150 px must go rightwards to reach page 1.
        int landsOn;
    } rows[] = {
        {"short", false, 300, 220, 0},
        {"long", false, 350, 200, 1},
        {"rightToLeftRightwards", true, 50, 200, 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A new view per row, because the expected index counts from page 0.
        ViewFixture f(row.rightToLeft);
        f.swipe(row.from, row.to, 20, 50); // a second or more: slow
        f.clock.advance(1s);
        EXPECT_EQ(f.view->engine().currentIndex(), row.landsOn);
    }
}

TEST(BookPageTurnView, TapsOnTheSidesTurnAndInTheMiddleReachTheReader)
{
    ViewFixture f;
    // 380 lies in the right outer strip, so the tap turns forward; 200 is the middle, and the slip
    // to 205 is still a tap.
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
    // On the first page there is nothing to go back to, so only increase is offered; on page 2 of
    // 3 there are two actions.
    EXPECT_EQ(actions->actionNames(), QStringList {QAccessibleActionInterface::increaseAction()});
    actions->doAction(QAccessibleActionInterface::increaseAction());
    f.clock.advance(1s);
    EXPECT_EQ(accessible->text(QAccessible::Value), u"2 / 3"_s);
    EXPECT_EQ(actions->actionNames().size(), 2);
}

TEST(BookPageTurnView, WithReducedMotionAKeyTurnChangesThePageAtOnce)
{
    // A process-wide switch, set before the view is built and cleared once the turn is made, so
    // tests that run later animate again.
    ReduceMotion::setEnabled(true);
    ViewFixture f;
    f.view->update();
    QApplication::processEvents();
    EXPECT_TRUE(f.controller.nextPage());
    ReduceMotion::setEnabled(false);
    // The clock has not been advanced, so the turn cannot have needed any animation time.
    EXPECT_EQ(f.view->engine().currentIndex(), 1);
    EXPECT_FALSE(f.view->engine().isBusyTurning());
    runPendingEvents();
    EXPECT_EQ(f.sounds->count(u"play"_s), 1);
}

TEST(BookPageTurnView, NewOptionsReplaceThePagesAndTheLastOneGoesWithTheView)
{
    ViewFixture f;
    // QPointer turns null when the widget is deleted, which shows that a page left out of the new
    // options is destroyed at once; the two pages listed again live on.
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

namespace {

// A page with controls: a card at the outer edge, a paragraph that keeps its context menus, and a body that
// scrolls because it holds more than fits.
class ControlsPage : public QWidget {
public:
    int cardTaps = 0;
    QList<QContextMenuEvent::Reason> menus;
    QScrollArea *body = nullptr;

    ControlsPage()
    {
        // The card covers x 330 to 390 and y 20 to 80, inside the strip where a bare tap turns the
        // page.
        auto *card = new Pressable([this] { ++cardTaps; }, this);
        card->setGeometry(330, 20, 60, 60);
        auto *paragraph = new MenuParagraph(menus, this);
        paragraph->setGeometry(0, 100, 400, 250);
        body = new QScrollArea(this);
        body->setGeometry(0, 380, 400, 200);
        auto *tall = new QWidget;
        tall->setFixedSize(380, 1000);
        body->setWidget(tall);
    }

private:
    class MenuParagraph : public QWidget {
    public:
        MenuParagraph(QList<QContextMenuEvent::Reason> &menus, QWidget *parent)
            : QWidget(parent)
            , m_menus(menus)
        {
        }

    protected:
        void contextMenuEvent(QContextMenuEvent *event) override { m_menus.append(event->reason()); }

    private:
        QList<QContextMenuEvent::Reason> &m_menus;
    };
};

struct ControlsFixture : ViewFixture {
    ControlsPage *controls = new ControlsPage;

    ControlsFixture()
    {
        BookPageTurnView::Options options;
        // Page 0 is not listed, so the view drops it for the new page; pages 1 and 2 are looked up
        // in the view and handed back to it. No page callback is set here, so reports stays empty.
        options.pages = {controls, page(1), page(2)};
        options.controller = &controller;
        options.onContentTap = [this] { ++contentTaps; };
        view->updateOptions(options);
        runPendingEvents();
    }

    void click(Qt::MouseButton button, QPointF position)
    {
        // Press and release fall on the same point, 10 ms apart, so this is a click and not a
        // drag. sendEvent() bypasses the window system, which is why the context menu event of a
        // right press is sent by hand.
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            now += 10;
            const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? button : Qt::NoButton;
            QMouseEvent event(type, position, layer()->mapToGlobal(position), button, buttons, Qt::NoModifier);
            event.setTimestamp(now);
            QApplication::sendEvent(layer(), &event);
            if (button == Qt::RightButton && type == QEvent::MouseButtonPress) {
                // What the window sends after a right press, to the widget under the pointer.
                QContextMenuEvent menu(QContextMenuEvent::Mouse, position.toPoint(),
                    layer()->mapToGlobal(position.toPoint()), Qt::NoModifier);
                QApplication::sendEvent(layer(), &menu);
            }
        }
    }
};

} // namespace

TEST(BookPageTurnView, ControlsOnThePageTakeTheirClicksMenusAndWheel)
{
    ControlsFixture f;
    f.click(Qt::RightButton, QPointF(200, 200));
    EXPECT_EQ(f.controls->menus, QList {QContextMenuEvent::Mouse});

    // The menu key reaches the focused view, which opens the menu of what lies at its middle.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(200, 300), f.view->mapToGlobal(QPoint(200, 300)));
    // (200, 300) is the middle of the 400 x 600 view and falls in the paragraph, which spans y 100
    // to 350.
    QApplication::sendEvent(f.view.get(), &key);
    EXPECT_EQ(f.controls->menus, (QList {QContextMenuEvent::Mouse, QContextMenuEvent::Keyboard}));

    // The card lies in the outer strip, where a bare tap turns: the card wins.
    f.click(Qt::LeftButton, QPointF(360, 50));
    EXPECT_EQ(f.controls->cardTaps, 1);
    EXPECT_FALSE(f.view->engine().isTurning());
    EXPECT_EQ(f.contentTaps, 0);

    QWheelEvent wheel(QPointF(200, 450), f.layer()->mapToGlobal(QPointF(200, 450)), QPoint(), QPoint(0, -120),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.layer(), &wheel);
    EXPECT_GT(f.controls->body->verticalScrollBar()->value(), 0);

    // A drag that starts on the card turns the page and does not press the card.
    f.swipe(360, 150, 5, 10);
    // The swipe went 210 px to the left in 60 ms; once it is a turn, the card's tap count has to
    // stay at 1.
    f.clock.advance(1s);
    EXPECT_EQ(f.controls->cardTaps, 1);
    EXPECT_EQ(f.view->engine().currentIndex(), 1);
}

// Once only the wheel scrolled an overfull page: a drag, the scroll bar's thumb and the keyboard did nothing.
TEST(BookPageTurnView, AnOverfullPageScrollsByDragTouchItsScrollBarAndTheKeyboard)
{
    ControlsFixture f;
    QScrollBar *bar = f.controls->body->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 200);
    const auto drag = [&f](QPointF from, QPointF to) {
        for (const auto &[type, at] :
            {std::pair {QEvent::MouseButtonPress, from}, std::pair {QEvent::MouseMove, (from + to) / 2},
                std::pair {QEvent::MouseMove, to}, std::pair {QEvent::MouseButtonRelease, to}}) {
            f.now += 10;
            const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent event(type, at, f.layer()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
            event.setTimestamp(f.now);
            QApplication::sendEvent(f.layer(), &event);
        }
    };

    // A drag up over the body scrolls it by as much, and turns nothing.
    drag(QPointF(200, 560), QPointF(200, 440));
    // The pointer went up by 560 - 440 = 120 px and the bar moves by the same 120: the distance
    // needed to recognise the drag is not lost.
    EXPECT_EQ(bar->value(), 120);
    // Gives a turn time to land, so index 0 shows that none was started.
    f.clock.advance(1s);
    EXPECT_EQ(f.view->engine().currentIndex(), 0);

    // So does a finger.
    const QPointingDevice *screen = QPointingDevice::primaryPointingDevice();
    const auto touch = [&f, screen](QEvent::Type type, QEventPoint::State state, QPointF at) {
        QEventPoint point(1, state, at, f.layer()->mapToGlobal(at));
        QTouchEvent event(type, screen, Qt::NoModifier, {point});
        event.setTimestamp(f.now += 10);
        QApplication::sendEvent(f.layer(), &event);
    };
    touch(QEvent::TouchBegin, QEventPoint::State::Pressed, QPointF(100, 560));
    touch(QEvent::TouchUpdate, QEventPoint::State::Updated, QPointF(100, 500));
    touch(QEvent::TouchUpdate, QEventPoint::State::Updated, QPointF(100, 460));
    touch(QEvent::TouchEnd, QEventPoint::State::Released, QPointF(100, 460));
    // The finger adds 560 - 460 = 100 to the 120 already scrolled.
    EXPECT_EQ(bar->value(), 220);
    f.clock.advance(1s);
    EXPECT_EQ(f.view->engine().currentIndex(), 0);

    // The thumb follows the pointer to the bar's end, also sideways out of the bar.
    QStyleOptionSlider option;
    // The thumb's rectangle depends on range, page step and position, so the option is filled by
    // hand from the bar; QScrollBar::initStyleOption() is protected.
    option.initFrom(bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    const QRect slider = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    const QPointF thumb = bar->mapTo(f.view.get(), QPointF(slider.center()));
    // The end point is 10 px below the body's bottom edge at 580 and far left of the bar. The
    // thumb stops at the maximum, and the long way sideways turns no page.
    drag(thumb, QPointF(100, 590));
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(f.view->engine().currentIndex(), 0);

    // Up and Down move it a step; the page keys stay the reader's.
    const int end = bar->value();
    // The key goes to the view, not to the scroll area. Starting from the maximum, Up takes one
    // step back and Down returns to it.
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(f.view.get(), &up);
    EXPECT_EQ(bar->value(), end - bar->singleStep());
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(f.view.get(), &down);
    EXPECT_EQ(bar->value(), end);
}
