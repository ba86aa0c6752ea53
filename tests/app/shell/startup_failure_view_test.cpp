/*
 * Checks that the start-up failure view shows its fixed headline and keeps the wording of the
 * reason while leaving out the server's address.
 */
#include "app/shell/startup_failure_view.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <gtest/gtest.h>

TEST(StartupFailureView, SaysStartUpFailedAndWhyWithoutServerAddresses)
{
    const StartupFailureView view(QStringLiteral("Store failed at http://1.2.3.4:1/x"));
    EXPECT_EQ(view.headline()->shownText(), QStringLiteral("Қолданба іске қосылмады."));
    EXPECT_TRUE(view.reason()->shownText().startsWith(QStringLiteral("Store failed at ")));
    EXPECT_FALSE(view.reason()->shownText().contains(QStringLiteral("1.2.3.4")));
}
