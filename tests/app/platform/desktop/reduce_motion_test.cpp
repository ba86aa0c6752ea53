/*
 * Checks how the reduced motion state is read and kept up to date. The desktop speaks of
 * animations being enabled while the application speaks of motion being reduced, so the two
 * booleans are opposites. The portal value is first decoded on its own, then the environment
 * override is read, and finally a ReduceMotionFollower receives signals over a private bus. The
 * state is global to the process, so the tests set it explicitly before relying on it.
 */
#include "app/platform/desktop/reduce_motion.h"
#include "app/platform/desktop/reduce_motion_follower.h"
#include "tests/support/private_session_bus.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QVariant>
#include <gtest/gtest.h>

// The result is optional so that "animations are off" (false) stays distinct from "no usable
// answer" (nullopt). A string such as "yes" counts as no answer, and nested variants are unwrapped
// down to the boolean.
TEST(ReduceMotion, ReadsThePortalsAnimationSettingInEveryWrapping)
{
    const struct {
        const char *name;
        QVariant value;
        std::optional<bool> enabled;
    } rows[] = {
        {"bare", QVariant(false), false},
        {"variant", QVariant::fromValue(QDBusVariant(true)), true},
        {"variantInVariant", QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(false)))), false},
        {"notABoolean", QVariant::fromValue(QDBusVariant(QStringLiteral("yes"))), std::nullopt},
        {"nothing", QVariant(), std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ReduceMotion::animationsEnabledFromPortal(row.value), row.enabled);
    }
}

TEST(ReduceMotion, TheEnvironmentOverridesTheDesktop)
{
    for (const auto &[value, reduced] : {std::pair {"1", true}, std::pair {"0", false}}) {
        qputenv("ZELMORA_REDUCE_MOTION", value);
        EXPECT_EQ(ReduceMotion::readFromPlatform(), reduced) << value;
    }
    // The variable belongs to the whole process, so it is removed before other tests can read it.
    qunsetenv("ZELMORA_REDUCE_MOTION");
    ReduceMotion::setEnabled(true);
    EXPECT_TRUE(ReduceMotion::isEnabled());
    ReduceMotion::setEnabled(false);
    EXPECT_FALSE(ReduceMotion::isEnabled());
}

TEST(ReduceMotion, FollowsTheDesktopWhenItsAnimationSettingChanges)
{
    PrivateSessionBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "dbus-daemon is not available";
    // Two connections share the private bus: this one plays the portal by owning its well-known
    // name, the other belongs to the follower.
    QDBusConnection portal = bus.connect(QStringLiteral("reduce-motion-portal"));
    ASSERT_TRUE(portal.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    ReduceMotionFollower follower;
    ASSERT_TRUE(follower.listen(bus.connect(QStringLiteral("reduce-motion-app"))));
    // Starts from the opposite of what the first signal brings, so the first wait cannot pass
    // without that signal.
    ReduceMotion::setEnabled(false);
    const auto change = [&portal](const QString &key, bool animations) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.gnome.desktop.interface") << key
               << QVariant::fromValue(QDBusVariant(QVariant(animations)));
        portal.send(signal);
    };
    // Animations off must turn reduced motion on; the second change checks the way back.
    change(QStringLiteral("enable-animations"), false);
    const QDeadlineTimer limit(10000); // the bus delivers from another process
    // The signal is handled only while events are processed, so the loop pumps them until the
    // state flips. Both waits share the one ten-second limit, and the check after each loop tells
    // a flip from a timeout.
    while (!ReduceMotion::isEnabled() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(ReduceMotion::isEnabled());
    change(QStringLiteral("enable-animations"), true);
    while (ReduceMotion::isEnabled() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_FALSE(ReduceMotion::isEnabled());
}
