/*
 * Tests the floating orb and the painter that draws it. OrbFixture puts an orb in an area, sends
 * it mouse events and collects taps, haptics and drop positions. The orb turns a reader state into
 * a content key and a crystal look, and the painter takes such a look, so its pixels can be
 * checked without an orb. Animations run on the fake clock: a test advances it past an animation's
 * length before it checks a scale, and counts pending timers to show that nothing keeps ticking.
 */
#include "app/widgets/read_aloud/glass_read_aloud_orb.h"
#include "app/widgets/read_aloud/read_aloud_crystal_painter.h"
#include "tests/app/widgets/read_aloud/floating_pointer.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

ZelmoraTtsReaderState orbState(ZelmoraTtsPlaybackPhase phase, double downloadProgress = 0.0)
{
    ZelmoraTtsReaderState state;
    state.phase = phase;
    state.downloadProgress = downloadProgress;
    return state;
}

struct OrbFixture {
    explicit OrbFixture(QSize areaSize)
        : area(areaSize)
    {
        orb.setOnTap([this] { ++taps; });
        orb.setOnPositionChanged([this](QPointF at) { dropped.push_back(at); });
    }
    // orbPosition() is the top-left corner of the 60 px orb, without the halo the widget adds
    // around it, so half the orb is added.
    QPointF orbCentre() const { return orb.orbPosition() + QPointF(30, 30); }

    FakeClock clock;
    CountingHaptics haptics;
    SizedArea area;
    GlassReadAloudOrb orb {clock, haptics, &area};
    FloatingPointer pointer {area};
    int taps = 0;
    std::vector<QPointF> dropped;
};

TEST(GlassReadAloudOrb, ADropOffScreenClampsIntoTheSafeAreaAndReportsUnitCoordinates)
{
    OrbFixture f(QSize(400, 800));
    f.orb.setSafePadding(QMarginsF(0, 24, 0, 34));
    const QRectF bounds = f.orb.dragBounds();
    // The bounds are 12 px inside the safe area and leave room for the orb: x from 12 to 400 - 12
    // - 60 = 328, y from 24 + 12 = 36 to 800 - 34 - 12 - 60 = 694. The start lies at (0.95, 0.8)
    // of these spans, 316 and 658.
    EXPECT_EQ(f.orb.orbPosition(), QPointF(12 + 316 * 0.95, 36 + 658 * 0.8));
    EXPECT_EQ(f.orb.objectName(), u"word_viewer_floating_tts_orb"_s);

    const QPointF start = f.orbCentre();
    f.pointer.press(f.orb, start);
    for (int step = 1; step <= 10; ++step)
        f.pointer.moveTo(start + QPointF(300, -2000) * step / 10.0);
    EXPECT_TRUE(f.orb.isDragging());
    EXPECT_EQ(f.orb.orbPosition(), bounds.topRight());
    // The widget reaches beyond the orb by the halo, so it sits up and left of the orb's own
    // position, rounded to whole pixels.
    EXPECT_EQ(f.orb.pos(), (bounds.topRight() - QPointF(GlassReadAloudOrb::kHalo, GlassReadAloudOrb::kHalo)).toPoint());
    f.clock.advance(200ms);
    EXPECT_DOUBLE_EQ(f.orb.scale(), 1.08);
    f.pointer.release(start + QPointF(300, -2000));

    ASSERT_EQ(f.dropped.size(), 1u);
    EXPECT_EQ(f.dropped.front(), QPointF(1, 0));
    EXPECT_FALSE(f.orb.isDragging());
    EXPECT_EQ(f.taps, 0);
    EXPECT_EQ(f.haptics.clicks, 1);

    // The other corner, the reader having kept the first drop.
    f.orb.setNormalizedPosition(f.dropped.front());
    f.pointer.drag(f.orb, f.orbCentre(), QPointF(-900, 5000));
    ASSERT_EQ(f.dropped.size(), 2u);
    EXPECT_EQ(f.dropped.back(), QPointF(0, 1));
}

TEST(GlassReadAloudOrb, OnAScreenTooSmallItRestsInTheCornerAndReportsItsRestingPlace)
{
    // 70 - 12 - 60 is -2, below the left edge at 12, so the bounds shrink to one point. With no
    // span to divide by, the drop reports (1, 0.8).
    OrbFixture f(QSize(70, 70));
    EXPECT_EQ(f.orb.orbPosition(), QPointF(12, 12));
    f.pointer.drag(f.orb, f.orbCentre(), f.orbCentre() + QPointF(40, 40));
    ASSERT_EQ(f.dropped.size(), 1u);
    EXPECT_EQ(f.dropped.front(), QPointF(1, 0.8));
}

TEST(GlassReadAloudOrb, ATapCallsOnTapOnceAndACancelledTapOnlyScalesBack)
{
    OrbFixture f(QSize(400, 800));
    const QPointF centre = f.orbCentre();
    f.pointer.press(f.orb, centre);
    EXPECT_TRUE(f.orb.isPressed());
    f.clock.advance(200ms);
    EXPECT_DOUBLE_EQ(f.orb.scale(), 0.94);
    f.pointer.release(centre + QPointF(2, 1));
    EXPECT_EQ(f.taps, 1);
    EXPECT_EQ(f.haptics.impacts, 1);
    EXPECT_FALSE(f.orb.isPressed());

    // Pressed at the orb's left edge and let go just beside it, short of a drag.
    const QPointF edge = f.orb.orbPosition() + QPointF(2, 30);
    f.pointer.press(f.orb, edge);
    // The press is 2 px inside the left edge, so 5 px to the left is 3 px outside: neither a tap
    // nor a drag.
    f.pointer.release(edge - QPointF(5, 0));
    f.clock.advance(200ms);
    EXPECT_EQ(f.taps, 1);
    EXPECT_EQ(f.haptics.impacts, 1);
    EXPECT_TRUE(f.dropped.empty());
    EXPECT_DOUBLE_EQ(f.orb.scale(), 1.0);
    // Nothing is left ticking once the scale has settled.
    EXPECT_EQ(f.clock.pendingTimerCount(), 0);
}

TEST(GlassReadAloudOrb, EachPhaseShowsItsContent)
{
    const struct {
        const char *name;
        ZelmoraTtsReaderState state;
        QString key;
        std::optional<int> percent;
        bool spinning;
        // A download is busy without spinning: it shows the ring instead.
        bool busy;
    } rows[] = {
        {"idle", orbState(ZelmoraTtsPlaybackPhase::idle), u"tts_orb_play"_s, std::nullopt, false, false},
        {"paused", orbState(ZelmoraTtsPlaybackPhase::paused), u"tts_orb_play"_s, std::nullopt, false, false},
        {"playing", orbState(ZelmoraTtsPlaybackPhase::playing), u"tts_orb_pause"_s, std::nullopt, false, false},
        {"preparing", orbState(ZelmoraTtsPlaybackPhase::preparingEngine), u"tts_orb_busy"_s, std::nullopt, true, true},
        {"synthesizing", orbState(ZelmoraTtsPlaybackPhase::synthesizing), u"tts_orb_busy"_s, std::nullopt, true, true},
        {"download1", orbState(ZelmoraTtsPlaybackPhase::downloadingModel, 0.01), u"tts_orb_dl"_s, 1, false, true},
        {"download37", orbState(ZelmoraTtsPlaybackPhase::downloadingModel, 0.374), u"tts_orb_dl"_s, 37, false, true},
    };
    OrbFixture f(QSize(400, 800));
    // One orb goes through the rows in turn, so a row also shows that nothing of the previous
    // phase stays, such as the spinner when a download follows synthesis.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        f.orb.setReaderState(row.state);
        EXPECT_EQ(f.orb.contentKey(), row.key);
        EXPECT_EQ(f.orb.downloadPercent(), row.percent);
        EXPECT_EQ(f.orb.isSpinning(), row.spinning);
        const ReadAloudCrystalPainter painter(f.orb.crystalLook());
        EXPECT_EQ(painter.look().isBusy, row.busy);
        EXPECT_EQ(painter.drawsSpinner(), row.spinning);
        EXPECT_EQ(painter.drawsRing(), row.percent.has_value());
    }
}

TEST(GlassReadAloudOrb, TheSpinnerTurnsOnceEvery1350MsAndStopsWithItsPhase)
{
    OrbFixture f(QSize(400, 800));
    f.orb.setReaderState(orbState(ZelmoraTtsPlaybackPhase::synthesizing));
    EXPECT_DOUBLE_EQ(f.orb.crystalLook().spin, 0.0);
    f.clock.advance(675ms);
    EXPECT_DOUBLE_EQ(f.orb.crystalLook().spin, 0.5);
    // A whole further turn: 2025 ms are 1.5 turns, and only the fraction 0.5 is kept.
    f.clock.advance(1350ms);
    EXPECT_DOUBLE_EQ(f.orb.crystalLook().spin, 0.5);
    EXPECT_GT(f.clock.pendingTimerCount(), 0);

    f.orb.setReaderState(orbState(ZelmoraTtsPlaybackPhase::playing));
    EXPECT_FALSE(f.orb.isSpinning());
    f.clock.advance(300ms); // the 190 ms change of the centre runs out
    EXPECT_EQ(f.clock.pendingTimerCount(), 0);
}

// The colour at an angle (clockwise from the top) on the ring's middle line.
QColor ringPixel(const QImage &image, double degrees)
{
    const double radius = image.width() / 2.0;
    const double stroke = std::max(2.0, radius * 0.1);
    const double ring = radius - stroke / 2 - radius * 0.08;
    const double angle = degrees * std::numbers::pi / 180.0;
    return image.pixelColor(int(radius + ring * std::sin(angle)), int(radius - ring * std::cos(angle)));
}

TEST(ReadAloudCrystalPainter, ADownloadOfOnePercentStillDrawsFivePercentOfTheRing)
{
    EXPECT_DOUBLE_EQ(ReadAloudCrystalPainter::ringFraction(0.01), 0.05);
    EXPECT_DOUBLE_EQ(ReadAloudCrystalPainter::ringFraction(0.37), 0.37);
    EXPECT_DOUBLE_EQ(ReadAloudCrystalPainter::ringFraction(1.4), 1.0);

    QImage image(240, 240, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    ReadAloudCrystalPainter({true, false, true, 0.01, 0.0}).paint(painter, image.size());
    painter.end();
    // 5 % is 18°: bright inside it, only the faint track beyond it.
    EXPECT_GT(ringPixel(image, 9).lightness(), 220);
    EXPECT_LT(ringPixel(image, 40).lightness(), 160);
    EXPECT_LT(ringPixel(image, 200).lightness(), 160);

    // 1 % and 2 % both fall under the 5 % minimum, yet a repaint is due: the comparison takes the
    // progress itself, not the drawn fraction.
    EXPECT_TRUE(ReadAloudCrystalPainter({true, false, true, 0.02, 0.0})
                    .shouldRepaint(ReadAloudCrystalPainter({true, false, true, 0.01, 0.0})));
    EXPECT_FALSE(ReadAloudCrystalPainter({true, false, true, 0.01, 0.0})
                     .shouldRepaint(ReadAloudCrystalPainter({true, false, true, 0.01, 0.0})));
}

} // namespace
