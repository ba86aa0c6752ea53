/*
 * Stands up a main window and an application delegate over a temporary folder, and lets a test
 * talk to the host from the app's side of its method channels. The constructor writes the bundle
 * files, wakes the window, and then builds the delegate and gives it that window. Launching is a
 * separate step, so a test can arrange state between construction and launch().
 */
#pragma once

#include "engine/engine_view_controller.h"
#include "engine/method_channel.h"
#include "engine/platform_preferences.h"
#include "host/app_delegate.h"
#include "host/bundle_info.h"
#include "host/main_window.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"

#include <QFile>
#include <QTemporaryDir>
#include <memory>

// A loaded main window and a delegate whose bundle and preferences live in a private folder.
class HostFixture {
public:
    explicit HostFixture(const char *infoJson = R"({"CFBundleIdentifier": "com.zelmora.app"})",
        const char *googleServiceInfoJson = nullptr)
        : preferences(dir.path() + "/config/preferences.json")
        , window(QRect(40, 50, 900, 640))
    {
        writeFile("Info.json", infoJson);
        if (googleServiceInfoJson)
            writeFile("GoogleService-Info.json", googleServiceInfoJson);
        window.awakeFromNib();
        delegate = std::make_unique<AppDelegate>(BundleInfo(dir.path() + "/Resources"), preferences);
        delegate->setMainWindow(&window);
    }

    // App's end of the engine's messenger.
    BinaryMessenger appMessenger() const { return window.engineViewController()->binaryMessenger().peer(); }

    // Builds a channel on the app's end for this one call and drives the reply to completion on
    // the fixture's fake clock.
    MethodResponse call(const std::string &channel, const std::string &method, EncodableValue arguments = {})
    {
        MethodChannel app(appMessenger(), channel);
        return runTask(clock, app.invokeMethod(method, std::move(arguments)));
    }

    void launch()
    {
        delegate->applicationDidFinishLaunching();
        QCoreApplication::processEvents();
    }

    // Declaration order matters: preferences takes its path from dir, and delegate, being last, is
    // destroyed before the window it was pointed at.
    QTemporaryDir dir;
    FakeClock clock;
    PlatformPreferences preferences;
    MainWindow window;
    std::unique_ptr<AppDelegate> delegate;

private:
    void writeFile(const QString &name, const char *text)
    {
        QDir().mkpath(dir.path() + "/Resources");
        QFile file(dir.path() + "/Resources/" + name);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }
};
