/*
 * Starts a whole controller and checks that the app's root widget appears under it, then checks
 * the controller as owner of the registrars. A plug-in key gets one registrar, which is returned
 * again on later requests and goes away with the controller.
 */
#include "engine/engine_view_controller.h"
#include "engine/plugin_registrar.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

TEST(EngineViewController, StartsAppInsideItsContentArea)
{
    EngineViewController controller;
    ASSERT_TRUE(controller.run()) << controller.errorString().toStdString();
    EXPECT_NE(controller.findChild<QWidget *>(QStringLiteral("rootWidget")), nullptr);
}

TEST(EngineViewController, KeepsOneRegistrarPerPluginInRequestOrder)
{
    struct Probe : EnginePlugin {
        explicit Probe(bool &alive)
            : alive(alive)
        {
            alive = true;
        }
        ~Probe() override { alive = false; }
        // Refers to the test's own flag, which outlives the probe and so can still be read after
        // its destructor ran.
        bool &alive;
    };
    bool alive = false;
    {
        EngineViewController controller;
        PluginRegistrar &first = controller.registrarForPlugin("B");
        controller.registrarForPlugin("A");
        EXPECT_EQ(&controller.registrarForPlugin("B"), &first);
        EXPECT_EQ(controller.pluginKeys(), (std::vector<std::string> {"B", "A"}));
        EXPECT_EQ(first.view(), &controller);
        first.addPlugin(std::make_unique<Probe>(alive));
        EXPECT_TRUE(alive);
    }
    EXPECT_FALSE(alive); // plug-ins live as long as the engine
}
