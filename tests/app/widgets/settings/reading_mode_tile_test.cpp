#include "app/platform/desktop/reduce_motion.h"
#include "app/widgets/settings/reading_mode_tile.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Fixed fault: the selection changed in one step instead of over 180 ms.
TEST(ReadingModeTile, ASelectionChangeFadesOver180MsAndAtOnceWithReducedMotion)
{
    ReduceMotion::setEnabled(false);
    ReadingModeTile tile(u'a', u"Бет"_s, {});
    EXPECT_EQ(tile.shownSelection(), 0.0) << "the first state is no change";
    tile.setState(true, false);
    ASSERT_EQ(tile.changeAnimation().state(), QAbstractAnimation::Running);
    EXPECT_EQ(tile.changeAnimation().duration(), 180);
    tile.changeAnimation().setCurrentTime(90);
    EXPECT_DOUBLE_EQ(tile.shownSelection(), 0.5);
    // Back half way: the fade starts from where it is.
    tile.setState(false, false);
    EXPECT_DOUBLE_EQ(tile.shownSelection(), 0.5);
    tile.changeAnimation().setCurrentTime(180);
    EXPECT_EQ(tile.shownSelection(), 0.0);

    ReduceMotion::setEnabled(true);
    tile.setState(true, false);
    EXPECT_EQ(tile.shownSelection(), 1.0);
    ReduceMotion::setEnabled(false);
}
