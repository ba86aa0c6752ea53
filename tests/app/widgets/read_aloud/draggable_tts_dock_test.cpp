/*
 * Checks how the dock around a mini player is sized, placed, dragged and dropped, by sending mouse
 * events to the player inside an off-screen area. DockFixture joins the area, the player, the
 * dock, a fake clock and a pointer, and collects the positions the dock reports on a drop. A new
 * player height changes the dock's bounds only after a clock turn, so a test advances the clock
 * before it reads the new limits.
 */
#include "app/widgets/read_aloud/draggable_tts_dock.h"
#include "tests/app/widgets/read_aloud/floating_pointer.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A mini player of a chosen height with one button of its own.
class StandInPlayer : public QWidget {
public:
    StandInPlayer()
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        button = new QPushButton(u"▶"_s);
        row->addWidget(button);
        row->addStretch();
    }
    QSize sizeHint() const override { return QSize(300, m_height); }
    // updateGeometry() only posts a layout request, so the new height reaches the dock after
    // events are processed.
    void setPreferredHeight(int height)
    {
        m_height = height;
        updateGeometry();
    }

    QPushButton *button;

private:
    int m_height = 72;
};

struct DockFixture {
    explicit DockFixture(QSize areaSize)
        : area(areaSize)
    {
        area.setAttribute(Qt::WA_DontShowOnScreen);
        area.show();
        dock.setOnPositionChanged([this](QPointF at) { dropped.push_back(at); });
        clock.advance(0ms); // the first measurement
    }

    FakeClock clock;
    CountingHaptics haptics;
    SizedArea area;
    StandInPlayer *player = new StandInPlayer;
    // Declared after the area, its parent, so it is destroyed first and the area's destructor does
    // not delete it a second time.
    DraggableTtsDock dock {player, clock, haptics, &area};
    FloatingPointer pointer {area};
    std::vector<QPointF> dropped;
};

TEST(DraggableTtsDock, ItsWidthStaysBetween220And520)
{
    const struct {
        const char *name;
        int areaWidth;
        int width;
    } rows[] = {{"narrow", 200, 220}, {"phone", 390, 366}, {"wide", 1280, 520}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        DockFixture f(QSize(row.areaWidth, 800));
        EXPECT_EQ(f.player->width(), row.width);
        EXPECT_EQ(f.dock.measuredSize(), QSizeF(row.width, 72));
        EXPECT_EQ(f.dock.objectName(), u"word_viewer_draggable_tts_dock"_s);
    }
}

TEST(DraggableTtsDock, ATallerPlayerLiftsTheLowerLimitAfterTheNextFrame)
{
    DockFixture f(QSize(390, 800));
    f.dock.setBottomReserve(DraggableTtsDock::kPageBarReserve);
    EXPECT_EQ(f.dock.dragBounds().bottom(), 800 - 10 - 76 - 72);
    EXPECT_EQ(f.dock.dockPosition(), QPointF(12, 642)); // (0.5, 1): the bottom, and the left since it cannot move

    f.player->setPreferredHeight(120);
    QApplication::processEvents(); // the player's layout request
    EXPECT_EQ(f.player->height(), 120);
    // The player is already 120 high, but the limit still stands for 72 until the clock turns;
    // then it rises by 48 to 594.
    EXPECT_EQ(f.dock.dragBounds().bottom(), 642);
    f.clock.advance(0ms);
    EXPECT_EQ(f.dock.measuredSize().height(), 120);
    EXPECT_EQ(f.dock.dragBounds().bottom(), 594);
    EXPECT_EQ(f.dock.dockPosition().y(), 594);
}

TEST(DraggableTtsDock, ItIsDraggedByThePlayerWhoseButtonsStillWork)
{
    DockFixture f(QSize(900, 800));
    int clicks = 0;
    QObject::connect(f.player->button, &QPushButton::clicked, [&clicks] { ++clicks; });
    const QRectF bounds = f.dock.dragBounds();
    const QPointF grip = f.dock.dockPosition() + QPointF(200, 36);

    f.pointer.press(*f.player, grip);
    f.pointer.moveTo(grip + QPointF(0, -30));
    EXPECT_TRUE(f.dock.isDragging());
    f.clock.advance(200ms);
    EXPECT_DOUBLE_EQ(f.dock.scale(), 1.02);
    // The pointer goes far beyond the top-left corner, so the dock must stop at the corner and the
    // drop must normalise to (0, 0).
    for (int step = 1; step <= 5; ++step)
        f.pointer.moveTo(grip + QPointF(-400 * step, -400 * step));
    EXPECT_EQ(f.dock.dockPosition(), bounds.topLeft());
    f.pointer.release(grip + QPointF(-2000, -2000));
    ASSERT_EQ(f.dropped.size(), 1u);
    EXPECT_EQ(f.dropped.front(), QPointF(0, 0));
    EXPECT_EQ(f.haptics.clicks, 1);

    const QPointF onButton = QPointF(f.player->button->mapTo(&f.area, QPointF(4, 4)));
    f.pointer.press(*f.player->button, onButton);
    f.pointer.release(onButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(f.dropped.size(), 1u);
}

TEST(DraggableTtsDock, OnAScreenTooSmallADropReportsTheBottomCentre)
{
    // A width of 220 does not fit into 200, so no fraction of the way can be worked out and the
    // drop reports the resting place (0.5, 1).
    DockFixture f(QSize(200, 90));
    const QPointF grip = f.dock.dockPosition() + QPointF(150, 30);
    f.pointer.drag(*f.player, grip, grip + QPointF(60, -60));
    ASSERT_EQ(f.dropped.size(), 1u);
    EXPECT_EQ(f.dropped.front(), QPointF(0.5, 1));
}

} // namespace
