#include "engine/engine_view_controller.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

TEST(EngineViewController, StartsAppInsideItsContentArea)
{
    EngineViewController controller;
    ASSERT_TRUE(controller.run()) << controller.errorString().toStdString();
    EXPECT_NE(controller.findChild<QWidget *>(QStringLiteral("rootWidget")), nullptr);
}
