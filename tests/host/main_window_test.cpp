/*
 * Checks the main window as HostFixture builds it: the frame it keeps around the engine's view,
 * the plugins and speech bridges it sets up, what a watcher sees as it hides, and how closing it
 * ends the application. Each test builds its own fixture, so none depends on a window left by
 * another. Channel calls go through the fixture and are judged by the error that comes back.
 */
#include "engine/plugin_registrar.h"
#include "host/register_generated_plugins.h"
#include "plugins/zelmora_video_translate_plugin/native/zelmora_video_translate_plugin.h"
#include "tests/host/host_fixture.h"

#include <QApplication>
#include <QEvent>
#include <gtest/gtest.h>

TEST(MainWindow, KeepsItsFrameAfterTheEngineIsInstalled)
{
    HostFixture host;
    EXPECT_EQ(host.window.geometry(), QRect(40, 50, 900, 640));
    EXPECT_EQ(host.window.centralWidget(), host.window.engineViewController());
    host.window.show();
    QCoreApplication::processEvents();
    // Only the size is compared after showing, since the window system may place the window
    // elsewhere.
    EXPECT_EQ(host.window.geometry().size(), QSize(900, 640));
    EXPECT_NE(host.window.findChild<QWidget *>(QStringLiteral("rootWidget")), nullptr); // App runs inside it
    host.window.close();
}

TEST(MainWindow, RegistersThePluginsAndCreatesTheBridges)
{
    HostFixture host;
    const EngineViewController &engine = *host.window.engineViewController();
    EXPECT_EQ(engine.pluginKeys(), generatedPluginKeys());
    ASSERT_EQ(engine.pluginKeys().size(), 27u);
    EXPECT_EQ(engine.pluginKeys()[22], "ZelmoraVideoTranslatePlugin");
    for (const std::string &key : engine.pluginKeys()) {
        // One of the 27 keys has a native plugin behind it; the other 26 must still be known but
        // hold none.
        const std::size_t expected = key == "ZelmoraVideoTranslatePlugin" ? 1 : 0;
        EXPECT_EQ(host.window.engineViewController()->registrarForPlugin(key).pluginCount(), expected) << key;
    }
    EXPECT_NE(host.window.secretary(), nullptr);
    EXPECT_NE(host.window.voiceAudioExport(), nullptr);
    EXPECT_NE(host.window.zelmoraTts(), nullptr);

    EXPECT_TRUE(host.call("zelmora_video_translate_plugin", "prepare").isNotImplemented());
    // The speech bridges answer on their channels.
    EXPECT_EQ(host.call("com.zelmora.app/secretary_r4", "prepare").error().code, "model_missing");
    EXPECT_EQ(host.call("com.zelmora.app/voice_audio", "mergeAudio").error().code, "audio_export");
    EXPECT_EQ(host.call("com.zelmora.app/zelmora_tts", "prepare").error().code, "model_missing");
}

TEST(MainWindow, AWindowStillShownWhenItGoesIsHiddenWhileItIsWhole)
{
    // What watches the window's visibility rebuilds screens as it hides; it must see the whole window.
    struct HideWatch : QObject {
        int hides = 0;
        bool whole = false;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Hide) {
                ++hides;
                const auto *window = qobject_cast<MainWindow *>(watched);
                // The cast gives null once the MainWindow part has been destroyed, because the
                // object is then only its base class. A hide that comes that late leaves whole
                // false.
                whole = window && window->centralWidget() == window->engineViewController()
                    && window->findChild<QWidget *>(QStringLiteral("rootWidget"));
            }
            return false;
        }
    } watch;
    {
        // The inner block destroys the window before the counts are read, while the watcher,
        // declared outside, outlives it.
        HostFixture host;
        host.launch();
        host.window.show();
        QCoreApplication::processEvents();
        host.window.installEventFilter(&watch);
    }
    EXPECT_EQ(watch.hides, 1);
    EXPECT_TRUE(watch.whole);
}

TEST(AppDelegate, ClosingTheLastWindowEndsTheApplication)
{
    HostFixture host;
    host.launch();
    host.window.show();
    // The close is queued so that it runs inside exec(). Closed before the loop starts, the
    // window's quit would be lost and exec() would not return.
    QMetaObject::invokeMethod(&host.window, &QWidget::close, Qt::QueuedConnection);
    EXPECT_EQ(QApplication::exec(), 0); // returns only once the application quits
    EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
}
